// The first-drag hint ("Drag to move" on the HUD): shown on a fresh install, while the level's
// first pad is unpaid, until the player first walks; then it goes for the rest of the run. Never
// on a later airport than the first.
#pragma once

#include <glm/glm.hpp>

#include "platform/registry.h"

namespace game {

class NewTrigger;

class DragHint : public engine::Component {
 public:
  engine::Ref<NewTrigger> zone;  // level data: the pad a fresh install shows

  void onCreate() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  bool started = false;
  glm::vec3 from{0.0f};  // where the player stood when the hint came up
};

}  // namespace game

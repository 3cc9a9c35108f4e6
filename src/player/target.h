// The guide pointer: a queue of places to go. It turns to face the first place that still exists
// and is switched on, and shows its mark (child 0) while that place is more than 2.5 units away.
// A place that is destroyed or switched off drops out of the queue by itself, one per frame, so a
// queue filled in level data plays as a sequence of tutorial steps. An empty queue switches the
// pointer off until a place is added again.
#pragma once

#include <vector>

#include "platform/registry.h"

namespace game {

class Target : public engine::Component {
 public:
  static constexpr float MarkHideDistance = 2.5f;

  std::vector<engine::Ref<engine::GameObject>> tars;
  bool intense = false;

  // Appends `trans` (and switches the pointer on), or removes its first copy.
  void ChangeTarget(engine::GameObject* trans, bool isAdd, bool _intense = false);

  // The place pointed at now: the queue's first entry while it exists and is switched on.
  engine::GameObject* Current() const;

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

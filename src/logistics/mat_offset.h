// The belt scroller: runs the belt's texture at 0.9 repeats a second while the Get station's pile
// has room, and holds it still while the pile is full. Two levels below the fuel site (which
// is child 0 of its parent): up three parents, then child 0, 0, 0 is the conveyor.
#pragma once

#include "platform/registry.h"
#include "platform/visual.h"

namespace game {

class Conveyor;

class MatOffset : public engine::Component {
 public:
  engine::Material* mat = nullptr;  // the belt renderer's own material
  float time = 0.0f;
  engine::Ref<engine::GameObject> oil;  // the pile holder (the Get station); may be unset

  void onFirstFrame() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  const Conveyor* FindConveyor() const;
};

}  // namespace game

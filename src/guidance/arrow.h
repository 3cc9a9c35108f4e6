// The bobbing marker: spins at 50 degrees a second and bobs between 0.5 and 0.9 units over 4 s,
// on game time. Its visible part (child 0) shows exactly while the first child of the marker's
// parent is switched on.
#pragma once

#include "platform/registry.h"

namespace game {

class Arrow : public engine::Component {
 public:
  float moveSpeed = 2.0f;   // half period of the bob, seconds
  float moveRange = 0.2f;   // bob speed, units per second

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r) { r.add<Arrow>("Arrow"); }
};

}  // namespace game

// The bin: while the player stands in its zone, everything the player carries flies into it and
// is destroyed. Workers never use it.
#pragma once

#include "platform/physics.h"
#include "platform/registry.h"

namespace game {

class Trash : public engine::Component {
 public:
  void onTriggerStay(engine::Collider& other) override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

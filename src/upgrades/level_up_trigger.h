// A shop zone on the floor: while the player stands on it, the shop panel shows this wing's
// shop of this type. Child 0 is the visible pad, which grows while the player is on it.
#pragma once

#include "core/level_up_type.h"
#include "platform/registry.h"
#include "platform/tween.h"

namespace game {

class LevelUpTrigger : public engine::Component {
 public:
  LevelUpType type = LevelUpType::Manager;
  int classNum = 0;

  int creationOrder() const override { return -1; }
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerLeave(engine::Collider& other) override;

  static void Register(engine::ComponentRegistry& r);

 private:
  void ScalePad(float to);
  engine::Tween padScale;
};

}  // namespace game

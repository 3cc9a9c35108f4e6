// The departure zone: while the player stands in it, it offers the send-off to the wing's flight
// control every physics step. On entry it parks the barrels the player carries in the wing's
// barrel park, and hands them back on leaving as far as the stack has room.
//
// Layout: the zone's parent is the visible pad (it grows while the player is inside), whose
// parent is the wing object with the AirportControl. The wing's child 8 is the barrel park:
// its child 0 holds the parked barrels, its child 1 the park slots.
#pragma once

#include "platform/registry.h"

namespace game {

class AirportControl;

class PlayerWantFly : public engine::Component {
 public:
  static constexpr int passes = 8;  // more than any carry stack holds

  AirportControl* Control() const;
  engine::GameObject* Parked() const;
  engine::GameObject* ParkSlots() const;

  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerStay(engine::Collider& other) override;
  void onTriggerLeave(engine::Collider& other) override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

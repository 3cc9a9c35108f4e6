// A fuel tank by the apron that takes every barrel the feeder offers: it stands in for the
// wing's flight control until the planes are built, so the fuel road can be played end to end.
// The accepted barrel flies into the tank and is destroyed there; the label counts them.
#pragma once

#include "logistics/fuel_receiver.h"
#include "platform/registry.h"

namespace game {

class FuelTank : public FuelReceiver {
 public:
  engine::Ref<engine::GameObject> label;  // an object with a Text
  int received = 0;

  bool AddOilForFirst(engine::GameObject* oil) override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

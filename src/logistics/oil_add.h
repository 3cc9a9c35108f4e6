// The delivery feeder on a Put station group: every 141 counted frames it offers the station's
// top barrel to `control` (the wing's flight control). While the station is empty the count
// keeps growing, so the first barrel dropped off after a pause goes out in the next frame.
#pragma once

#include "core/wing_flights.h"
#include "platform/registry.h"

namespace game {


class OilAdd : public engine::Component {
 public:
  engine::Ref<WingFlights> control;
  float interval = 0.0f;
  float maxInterval = 140.0f;

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

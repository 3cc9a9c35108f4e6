// What a wing's flight control (flights/airport_control.h) offers the work that feeds it: the
// fuel feeder hands it barrels and the check-in counter boards passengers. The feeder and the
// counter name the control in level data by this kind, so they reach it without knowing the
// flights, which come after them.
#pragma once

#include "platform/component.h"
#include "platform/object.h"

namespace game {

class WingFlights : public engine::Component {
 public:
  // The wing's class index.
  virtual int ClassNum() const = 0;
  // Whether the counter may check a passenger in for the first plane.
  virtual bool IsWaitCus() const = 0;
  // One passenger checked in for the first plane.
  virtual void GetCus() = 0;
  // The feeder offers a barrel; true when the first plane took it.
  virtual bool AddOilForFirst(engine::GameObject* oil) = 0;
};

}  // namespace game

// What the delivery feeder hands its barrels to: the wing's flight control, which flies them
// into its first plane, or any other component the level names as the feeder's `control`.
#pragma once

#include "platform/object.h"

namespace game {

class FuelReceiver : public engine::Component {
 public:
  // Offered the Put station's top barrel. Accepting detaches it from the station within the
  // call (it is then the receiver's to move and destroy); refusing leaves it untouched.
  virtual bool AddOilForFirst(engine::GameObject* oil) = 0;
};

}  // namespace game

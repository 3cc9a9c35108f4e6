// A step of the first-steps tutorial that ends with something the player does rather than
// builds: the step's marker (this object, queued in the guide pointer in the level data) goes
// off once the watched object has filled (barrels in the hand, a piece on a pile), or has
// filled and then emptied again (the pile collected). Steps that end with a build are switched
// off by AwakeUnActiveAnother on the built object instead, which also skips, after a restart,
// every step that comes before something already built.
#pragma once

#include "platform/registry.h"

namespace game {

enum class StepUntil { filled, emptied };

class GuideStep : public engine::Component {
 public:
  engine::Ref<engine::GameObject> watch;  // level data: the object whose children tell
  StepUntil until = StepUntil::filled;    // level data

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  bool seenFilled = false;
};

}  // namespace game

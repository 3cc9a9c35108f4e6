// A step of the first-steps tutorial (an object queued in the guide pointer in the level data)
// that ends when what it asks is done, not when it was touched once. The step's object is the
// place the pointer and the marker lead to: each frame the step stands where the player can get
// on with its goal, and where something else must happen first it stands there instead:
//   fuel     carry barrels until the first plane's tank is full, counting the barrels on the
//            Put station, which go in by themselves: at the Put station with barrels in hand,
//            at the Get station without ("2/6")
//   serve    check passengers in until the plane is full ("7/10"), or until nobody has queued
//            for a while (no more are coming)
//   sendOff  send the first plane: the departure pad while unpaid, the fuel or the counter while
//            the plane lacks either, then the send point; its count is what the plane still
//            lacks (fuel "2/6", then passengers "7/10")
//   collect  take the flight's money off the wing's money pile (it filled, then emptied)
//   filled / emptied   the watched object's children: filled once, or filled then emptied
// A finished step switches its object off (the pointer's queue drops it) and is remembered under
// "GuideDone" + the step's name, so a restart asks nothing again that was done. Steps that end
// with a build are switched off by AwakeUnActiveAnother on the built object instead.
#pragma once

#include <string>

#include "guidance/wing_parts.h"
#include "platform/registry.h"

namespace game {

enum class StepUntil { filled, emptied, fuel, serve, sendOff, collect };

class GuideStep : public engine::Component {
 public:
  static constexpr float kNoQueueSeconds = 12.0f;  // serve: nobody queued this long, nobody comes

  engine::Ref<engine::GameObject> watch;  // level data (filled, emptied): the object whose children tell
  engine::Ref<engine::GameObject> wing;   // level data (the others): the wing the step is about
  StepUntil until = StepUntil::filled;    // level data

  static std::string DoneKey(const std::string& step) { return "GuideDone" + step; }

  // Whether the goal is met now (a finished step is switched off as well).
  bool Done() const;
  // The count the marker shows beside the step ("2/6"), empty when the step has none.
  std::string Count() const;

  void onCreate() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  WingParts parts_;
  bool seenFilled_ = false;
  bool seenReady_ = false;  // sendOff: the plane waited for the player
  float noQueue_ = 0.0f;    // serve: seconds nobody has queued
  std::string count_;
  void StandAt(glm::vec3 p);
  void FuelPlace();
};

}  // namespace game

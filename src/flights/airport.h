// A plane on its stand: its fuel tank (in barrels) and the passengers aboard, the fuel gauge and
// "n/10" label over it, and two pulsing hints that name what alone is still missing (fuel, or
// passengers). The wing's flight control is its only caller.
//
// Layout: the plane's parent is the wing's plane container, whose parent carries the wing's
// AirportControl. Child 1 / 1 / 0 is the fuel gauge (an image with fill), child 1 / 2 / 0 the
// passenger label. Child 2 is the flight effect, whose child 1 is the landing effect.
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "core/level_rules.h"
#include "platform/registry.h"
#include "platform/routine.h"
#include "platform/tween_animation.h"
#include "platform/ui.h"

namespace game {

class Airport : public engine::Component {
 public:
  // The current airport's figures (core/level_rules.h): the barrels a departure needs and burns,
  // which is also the tank's capacity, and the seats, one per passenger of a flight.
  static inline const int& flyNeedOriNum = LevelRules::Current().flyNeedOriNum;
  static inline const int& maxOriNum = LevelRules::Current().flyNeedOriNum;
  static inline const int& cusCapacity = LevelRules::Current().flyNum;
  static constexpr float refreshDelay = 9.0f;  // a passenger shows aboard this long after check-in

  int oriNum = 0;
  engine::Ref<engine::TweenAnimation> oil;  // the fuel hint
  engine::Ref<engine::TweenAnimation> cus;  // the passenger hint

  Airport();

  bool CanFly(int cusFlyNum) const { return oriNum >= flyNeedOriNum && nowCus >= cusFlyNum; }
  // Takes the barrel into the tank: it flies the route (first point = where it is) for 3 s and
  // is destroyed. A full tank refuses it and leaves it untouched.
  bool AddOri(engine::GameObject* oriItem, const std::vector<glm::vec3>& path);
  // Burns the fuel and empties the seats 5 s later.
  void FlyCost();
  void CostOil();
  // Shows cusNum aboard 9 s from now.
  void RefreshCusUI(int cusNum);
  void RefreshCusUIImmediately(int cusNum);
  void RefreshOilUI();
  void BreathUI();
  int GetCusNumInPlane() const { return nowCus; }

  engine::Image* Gauge() const;
  engine::Text* Label() const;

  void onFirstFrame() override { BreathUI(); }

  static void Register(engine::ComponentRegistry& r);

 private:
  engine::Routine WaitRefresh(int cusNum);
  int nowCus = 0;
};

}  // namespace game

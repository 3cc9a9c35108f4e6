// A check-in counter of one class index: a trigger zone. While the class's front passenger waits
// in its slot and the front plane boards, progress grows while the player stands in the zone,
// while the hired clerk works, or both; past the threshold the passenger is checked in, the
// plane counts one more, the lights flash and a money piece flies onto the counter's pile. The
// pieces lying there are saved under "CheckMoney" + class index. The checker upgrade shortens
// the threshold and hires the clerk. The player's barrels wait in the barrel park meanwhile.
//
// Layout (children by index): 0 the money pile (with its pickup zone), 1 the money slots,
// 3 the clerk holder (off in level data, the clerk inside), 5 the barrel park (child 0 holds
// the barrels, child 1 their positions), 6 the two points of the bag's trip over the counter.
#pragma once

#include <array>

#include "core/wing_flights.h"
#include "platform/registry.h"
#include "platform/tween.h"

namespace game {

class AICus;
class AIChecked;
class CheckLight;
class WaitChecked;

class CheckedTrigger : public engine::Component {
 public:
  static constexpr int BarrelMoves = 8;  // barrels set down or handed back per visit, at most

  int classNum = 0;
  engine::Ref<engine::GameObject> aiPos;
  engine::Ref<AIChecked> ai;
  bool playerIn = false;
  engine::Ref<WaitChecked> waitChecked;
  engine::Ref<WingFlights> airport;
  engine::Ref<CheckLight> checkLight;
  engine::Ref<engine::GameObject> cusTar;
  engine::Ref<engine::GameObject> pole;
  glm::vec3 poleOrilocalEulerAngles{0.0f};
  engine::Ref<engine::GameObject> bigTrans;
  engine::Ref<engine::GameObject> moneyPF;
  float interval = 0.0f;
  bool poleIsOpen = false;

  // The stored key of the pieces lying at this counter: "CheckMoney" + class index.
  std::string MoneyKey() const { return "CheckMoney" + std::to_string(classNum); }
  // The check-in threshold in seconds, from the stored checker level (used within 0..3).
  float Threshold() const;
  // The check-in progress a passenger needs at a checker level, and what the hired clerk adds
  // to it a second (the player adds 1).
  static float ThresholdAt(int level) { return static_cast<float>(level) * -0.1f + 1.0f; }
  static float ClerkRateAt(int level) { return static_cast<float>(level) / 3.0f; }

  // One money piece, flying in from above cusTrans 1.5 s from now.
  void InsMoney(engine::GameObject& cusTrans);
  // Saves the number of pieces on the pile, those on their way to it or from it to the player
  // included (no flush).
  void DataChange();
  void OpenPole(bool open);
  void AIArrive(AIChecked* aIChecked);

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerLeave(engine::Collider& other) override;
  // Pieces still on their way count as lying here: quitting before they land loses none.
  void onSuspend() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  bool Boards() const;
  void CheckIn(AICus& cus);
  void LandMoney(engine::GameObject& cusTrans);
  void ParkBarrels(engine::GameObject& player);
  void ReturnBarrels(engine::GameObject& player);

  int moneyOnTheWay = 0;  // pieces whose 1.5 s have not passed yet
};

}  // namespace game

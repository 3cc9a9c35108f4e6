// An unlock zone: a patch of floor the player pays coins into, slowly at first and then in
// batches of 20. Paid, it hides its pay pad, shows what it builds, switches on the zones that
// follow it and tells every zone to look again at its prerequisites. The remaining cost is saved
// after every coin, so part payments survive a restart, and paid zones rebuild at level start.
//
// Layout: the zone object carries a trigger collider and this component; child 0 is the pay pad
// (its child 3 carries the fill image), child 1 the built object (hidden in the level data).
// For `addPlane`, the zone's grandparent carries the wing's flight control.
#pragma once

#include <string>
#include <vector>

#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/tween.h"
#include "platform/ui.h"
#include "unlocking/build_type.h"

namespace game {

class NewTrigger;

// The broadcast every zone listens to: calling it runs CheckNeed of every registered zone, in
// the order they were created, over the zones registered when that call began. It nests: a zone
// unlocked inside a broadcast broadcasts again before the outer call goes on.
class Checked {
 public:
  void Add(NewTrigger& zone);
  void Remove(const NewTrigger& zone);
  void operator()() const;
  std::size_t Count() const { return zones_.size(); }
  const std::vector<engine::Ref<NewTrigger>>& Zones() const { return zones_; }
  void Clear() { zones_.clear(); }

 private:
  std::vector<engine::Ref<NewTrigger>> zones_;
};

class NewTrigger : public engine::Component {
 public:
  std::vector<engine::Ref<NewTrigger>> topNeed;
  std::vector<engine::Ref<NewTrigger>> nextUnlock;
  BuildType buildType = BuildType::ori;
  int typeNum = 0;
  int needMaxNum = 0;
  engine::Ref<engine::Text> numText;

  int needMoney = 0;
  static inline engine::GameStatic<Checked> check;

  void LockTime();
  void GetCoin();
  void RefreshFilled();
  void Unlocked();
  void CheckNeed();
  bool IsUnlock() const;
  void SolveBug();

  // The zone's save key: the kind's name and typeNum ("plane1").
  std::string SaveKey() const;
  // The saved key that remembers the camera showed this shop once ("lookManager0", "lookHR0"),
  // empty for a zone that builds no shop.
  std::string LookKey() const;
  // Its pad is out and waits for coins: the zone is switched on and not yet built.
  bool Payable() const;
  bool IsLocked() const { return isLocked; }
  int PayCount() const { return payCount; }
  int FixMaxNeedTime() const { return fixMaxNeedTime; }
  engine::Image* Filled() const { return filled.get(); }

  void onCreate() override;
  void onFirstFrame() override;
  void onFrame() override;
  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerLeave(engine::Collider& other) override;
  void onTriggerStay(engine::Collider& other) override;
  void onDestroyed() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  engine::GameObject* PayPad() const { return gameObject().child(0); }
  engine::GameObject* Built() const { return gameObject().child(1); }
  void ShowNeedMoney();
  void PayOne();
  // Takes the pay pad out of the camera's queue when its pan has not started; a pan under way
  // switches the pad on, so it is hidden again once that pan is over.
  void DropPadPan();

  glm::vec3 oriSacle{1.0f};
  engine::Ref<engine::Image> filled;
  int getNeedTime = 0;
  int maxNeedTime = 8;
  int minNeedTime = 1;
  int fixMaxNeedTime = 12;
  bool isLocked = false;
  bool isLockedTime = false;
  int payCount = 1;
  int payTicks = 0;  // ticks in this run on the pad: the tick's pitch rises with them
  double lastTick = -1e9;  // game time of the last tick
  static constexpr double kTicksPerSecond = 12.0;
  // The pitch of the run's tick number `tick`: up the scale, again from the bottom each octave.
  static float TickPitch(int tick);
  bool moveCamera = false;
  bool unlocked = false;       // Unlocked has run: a manager or hr zone reached again builds nothing twice
  bool hideAfterPan = false;   // the pad's pan was under way when the zone unlocked
  engine::Tween padScale;
  static inline engine::GameStatic<int> rebuilding{0};  // inside a first-frame rebuild and the broadcasts it sets off
};

}  // namespace game

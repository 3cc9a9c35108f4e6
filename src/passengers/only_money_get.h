// The money pickup zone on a money pile: while the player stands in it, the newest piece flies
// up onto the player, shrinks, and pays 30 x (class index + 1) coins when it arrives. The pause
// between pieces shortens with every piece, down to one per physics step, and stays short for
// the life of the zone. A counter's pile has its saved count rewritten after each piece.
#pragma once

#include <memory>
#include <vector>

#include "platform/registry.h"

namespace game {

class CheckedTrigger;

class OnlyMoneyGet : public engine::Component {
 public:
  int classNum = 0;
  int moneyInterval = 0;
  float moneyNeedInterval = 5.0f;
  engine::Ref<CheckedTrigger> ct;

  int Pay() const { return classNum * 30 + 30; }

  void onCreate() override;
  void onTriggerStay(engine::Collider& other) override;
  // Pieces still flying to the player pay now, so quitting in between loses no coins.
  void onSuspend() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  struct Flight {
    int coins = 0;
    bool paid = false;
  };
  void PickUp(engine::GameObject& player);
  static void Settle(Flight& f);

  std::vector<std::shared_ptr<Flight>> inFlight;
};

}  // namespace game

// The money pickup zone on a money pile: while the player stands in it, the newest piece flies
// up onto the player, shrinks, and pays the airport's piece pay x (class index + 1) coins when it
// arrives (30 x (class index + 1) in the first airport). The pause between pieces shortens with
// every piece, down to one per physics step, and stays short for the life of the zone. The pile's saved count (its counter's or wing's) keeps a piece until its
// coins reach the wallet and drops it in the same frame, so every flushed state holds the coin
// once: on the pile or in the wallet.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "core/level_rules.h"
#include "platform/registry.h"

namespace game {

class CheckedTrigger;

class OnlyMoneyGet : public engine::Component {
 public:
  int classNum = 0;
  int moneyInterval = 0;
  float moneyNeedInterval = 5.0f;
  engine::Ref<CheckedTrigger> ct;
  // Saves the count of a pile a wing's flight control owns; the control sets it at its creation.
  std::function<void()> saveWingPile;

  // The current airport's piece pay (core/level_rules.h), 30 in the first.
  int Pay() const { return (classNum + 1) * LevelRules::Current().piecePay; }
  // Pieces taken off the pile whose coins have not reached the wallet yet.
  int PiecesInFlight() const;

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
  // Pays a piece's coins unless they were paid already; true when it paid now.
  static bool Settle(Flight& f);
  // Rewrites the saved count of the pile's owner.
  void SavePile();

  std::vector<std::shared_ptr<Flight>> inFlight;
};

}  // namespace game

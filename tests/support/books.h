// The books of a saved state, to check that play never loses a coin (see Books).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/game_start.h"
#include "app/modules.h"
#include "core/level_up_manager.h"
#include "flights/airport_control.h"
#include "passengers/checked_trigger.h"
#include "passengers/only_money_get.h"
#include "platform/prefs.h"
#include "unlocking/new_trigger.h"

namespace test_support {

// What a saved state is worth in coins: the wallet, plus every piece on a pile at its pay, plus
// what went into the zones, plus what the shops were paid. Play moves coins between these; only
// earning adds to them, so from one flushed state to the next the whole never falls.
class Books {
 public:
  // Reads the level's prices: a world started once on a scratch data folder.
  explicit Books(const std::filesystem::path& data) {
    app::GameConfig config;
    config.dataDir = data;
    std::string error;
    auto world = app::startGame(config, error);
    EXPECT_TRUE(world) << error;
    if (!world) return;
    world->step();
    std::vector<engine::GameObject*> todo;
    for (std::size_t i = 0; i < world->rootCount(); ++i) todo.push_back(world->root(i));
    while (!todo.empty()) {
      engine::GameObject* o = todo.back();
      todo.pop_back();
      for (std::size_t i = 0; i < o->childCount(); ++i) todo.push_back(o->child(i));
      if (auto* z = o->getComponent<game::NewTrigger>()) zoneCost_[z->SaveKey()] = z->needMaxNum;
      if (auto* pile = o->getComponent<game::OnlyMoneyGet>()) {
        const engine::GameObject* owner = o->parent();
        if (auto* ct = owner ? owner->getComponent<game::CheckedTrigger>() : nullptr) piecePay_[ct->MoneyKey()] = pile->Pay();
        if (auto* w = owner ? owner->getComponent<game::AirportControl>() : nullptr) piecePay_[w->MoneyKey()] = pile->Pay();
      }
    }
    const auto& prices = game::LevelUpManager::levelUpMeedData;
    for (int cls = 0; cls < static_cast<int>(prices.size()); ++cls)
      for (int kind = 0; kind < static_cast<int>(prices[cls].size()); ++kind)
        shopPrices_[game::LevelUpManager::Key(static_cast<game::LevelUpName>(kind), cls)] = prices[cls][kind];
    world.reset();
    app::resetGameStatics();
  }

  bool ready() const { return !zoneCost_.empty() && !piecePay_.empty() && !shopPrices_.empty(); }

  // The whole of one state's ints, or nothing while it holds no wallet yet.
  std::optional<long long> whole(const std::map<std::string, long long>& ints) const {
    auto coin = ints.find("Coin");
    if (coin == ints.end()) return std::nullopt;
    long long sum = coin->second;
    for (const auto& [key, n] : ints) {
      if (auto p = piecePay_.find(key); p != piecePay_.end()) sum += n * p->second;
      if (auto z = zoneCost_.find(key); z != zoneCost_.end()) sum += z->second - std::max(n, 0LL);
      if (auto s = shopPrices_.find(key); s != shopPrices_.end())
        for (long long l = 0; l < n && l < static_cast<long long>(s->second.size()); ++l) sum += s->second[l];
    }
    return sum;
  }

 private:
  std::map<std::string, int> zoneCost_, piecePay_;
  std::map<std::string, std::vector<int>> shopPrices_;
};

// The ints of a store as Books reads them.
inline std::map<std::string, long long> savedInts(const engine::PrefsStore& store) {
  std::map<std::string, long long> out;
  for (const auto& [key, v] : store.entries())
    if (const int* i = std::get_if<int>(&v)) out[key] = *i;
  return out;
}

}  // namespace test_support

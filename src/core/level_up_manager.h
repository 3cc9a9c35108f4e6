// The upgrade level table: the level (0 to 3) of every kind in every wing, loaded from the
// preferences store when the component is created and written back after every change, and the
// price tables of the three wings, from the current airport's rules. It lives in the root scene,
// once per run: level components read the table from their first frame on, never in their
// creation step (the level is cloned by the game root before this component is created).
#pragma once

#include <string>
#include <vector>

#include "core/level_up_name.h"
#include "platform/game_static.h"
#include "platform/registry.h"

namespace game {

class LevelUpManager : public engine::Component {
 public:
  static inline engine::GameStatic<int> classAmont{3};
  // allLevel[kind][class index]: six arrays in LevelUpName order, one entry per wing.
  static inline engine::GameStatic<std::vector<std::vector<int>>> allLevel;
  // levelUpMeedData[class index][kind][level]: the price of the next purchase.
  static inline engine::GameStatic<std::vector<std::vector<std::vector<int>>>> levelUpMeedData;

  static constexpr int MaxLevel = 3;

  // The stored key of a kind in a wing: "oilSpeed0" ... "carrier2".
  static std::string Key(LevelUpName kind, int classNum);
  // allLevel[kind][classNum], or 0 while the table is not loaded or the cell does not exist.
  static int Level(LevelUpName kind, int classNum);
  // Sets allLevel[kind][classNum] in memory only, nothing saved (a cell that does not exist is
  // left alone): what a test arranges before it plays. The game changes levels through
  // Extend::ChangeValue, which saves.
  static void SetLevel(LevelUpName kind, int classNum, int level);
  // The prices of a kind's purchases as wing classNum is charged them (an airport-wide kind from
  // wing 0's table), or null while the tables are not loaded or for a wing that has none.
  static const std::vector<int>* Prices(LevelUpName kind, int classNum);
  // The price of the cheapest purchase a shop of wing classNum still sells, -1 when it has sold
  // everything.
  static int CheapestUpgrade(LevelUpType shop, int classNum);

  // Writes all 18 levels to the store, kinds in order, wings in order within a kind; no flush.
  static void DataSave();
  // Reads every level from the store, writing 0 under a missing key first. A stored level
  // outside 0..3 is used clamped (with a log line naming the key) and stays in the store until
  // the next save.
  static void DataLoad();
  // The price tables of the current airport's rules.
  static void LoadPrices();

  int creationOrder() const override { return -2; }
  void onCreate() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

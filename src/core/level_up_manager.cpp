/*
 * Keeps the upgrade levels and prices in memory and the levels in the preferences store. onCreate
 * fills both tables and subscribes the two loaders, so a wiped store reloads the levels and a
 * rules change reloads the prices, each leaving the other table alone. Prices and Level are the
 * bounds-checked reads; CheapestUpgrade combines them, using a level as the index of the next
 * purchase's price.
 */
#include "core/level_up_manager.h"

#include <algorithm>

#include "core/class_level_up_need_data.h"
#include "core/game_context.h"
#include "core/m_level.h"

namespace game {

std::string LevelUpManager::Key(LevelUpName kind, int classNum) {
  return std::string(LevelUpNameText(kind)) + std::to_string(classNum);
}

int LevelUpManager::Level(LevelUpName kind, int classNum) {
  const auto k = static_cast<std::size_t>(kind);
  if (k >= allLevel.size() || classNum < 0 || static_cast<std::size_t>(classNum) >= allLevel[k].size()) return 0;
  return allLevel[k][static_cast<std::size_t>(classNum)];
}

void LevelUpManager::SetLevel(LevelUpName kind, int classNum, int level) {
  const auto k = static_cast<std::size_t>(kind);
  if (k < allLevel.size() && classNum >= 0 && static_cast<std::size_t>(classNum) < allLevel[k].size())
    allLevel[k][static_cast<std::size_t>(classNum)] = level;
}

// The pointer leads into levelUpMeedData, which LoadPrices clears, so use it at once and do not
// hold it across a rules change.
const std::vector<int>* LevelUpManager::Prices(LevelUpName kind, int classNum) {
  const int wing = LevelUpClass(kind, classNum);
  const auto k = static_cast<std::size_t>(kind);
  if (wing < 0 || static_cast<std::size_t>(wing) >= levelUpMeedData.size() || k >= levelUpMeedData[wing].size())
    return nullptr;
  return &levelUpMeedData[static_cast<std::size_t>(wing)][k];
}

int LevelUpManager::CheapestUpgrade(LevelUpType shop, int classNum) {
  int best = -1;
  for (const auto& kind : kLevelUpKinds) {
    if (kind.shop != shop) continue;
    const std::vector<int>* prices = Prices(kind.name, classNum);
    const int level = Level(kind.name, LevelUpClass(kind.name, classNum));
    if (!prices || level < 0 || level >= static_cast<int>(prices->size())) continue;
    // Level 1 means one purchase made, so index 1 is next. In wing 0 at the default prices, with
    // oilSpeed at 1, oilCapacity at 0 and planeSpeed at 3, the Manager shop compares 500 with 300,
    // skips planeSpeed as sold out and returns 300.
    const int price = (*prices)[static_cast<std::size_t>(level)];
    // Here -1 marks that nothing is found yet; it cannot be mistaken for a price, since SetCurrent
    // lets no negative one through.
    best = best < 0 ? price : std::min(best, price);
  }
  return best;
}

void LevelUpManager::LoadPrices() {
  // Filled afresh rather than appended to, so a second start-up can never double the table.
  levelUpMeedData.clear();
  for (int c = 0; c < classAmont; ++c) {
    ClassLevelUpNeedData data;
    data.Init(c);
    data.AddList();
    levelUpMeedData.push_back(std::move(data.levelUpMeedData));
  }
}

void LevelUpManager::onCreate() {
  LoadPrices();
  // Sized before DataLoad, which loops over the table's own dimensions and would read nothing into
  // an empty one.
  allLevel.assign(LevelUpNameCount, std::vector<int>(static_cast<std::size_t>(classAmont), 0));
  DataLoad();
  // Restarting a level wipes the store; the table must follow it, or purchases made before the
  // wipe would keep working and be written back at the next save.
  M_Level::s_OnStoreWiped.Append(&LevelUpManager::DataLoad);
  // Each airport sells at its own prices.
  M_Level::s_OnRulesChanged.Append(&LevelUpManager::LoadPrices);
}

void LevelUpManager::DataLoad() {
  auto& prefs = World().prefs();
  for (int k = 0; k < static_cast<int>(allLevel.size()); ++k) {
    for (int c = 0; c < static_cast<int>(allLevel[k].size()); ++c) {
      const std::string key = Key(static_cast<LevelUpName>(k), c);
      if (!prefs.hasKey(key)) prefs.setInt(key, 0);
      const int stored = prefs.getInt(key);
      const int level = std::clamp(stored, 0, MaxLevel);
      if (level != stored)
        World().log().write("upgrades: stored level " + key + " = " + std::to_string(stored) +
                            " is outside 0.." + std::to_string(MaxLevel) + ", using " +
                            std::to_string(level));
      allLevel[k][c] = level;
    }
  }
}

void LevelUpManager::DataSave() {
  auto& prefs = World().prefs();
  // Writes nothing while allLevel is empty, so a save before onCreate leaves the stored levels
  // alone.
  for (int k = 0; k < static_cast<int>(allLevel.size()); ++k)
    for (int c = 0; c < static_cast<int>(allLevel[k].size()); ++c) prefs.setInt(Key(static_cast<LevelUpName>(k), c), allLevel[k][c]);
}

void LevelUpManager::Register(engine::ComponentRegistry& r) { r.add<LevelUpManager>("LevelUpManager"); }

}  // namespace game

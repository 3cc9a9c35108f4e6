/*
 * Checks the table of upgrade levels, the prices of the next upgrades and the names that tie both
 * to saved keys and shop cards. Levels are held in a static table indexed by kind and then wing,
 * loaded from the preferences at start and written back as a whole by a save. Because the table is
 * static it outlives a world, so several tests start twice or wipe the store to see whether memory
 * follows it. Prices sit in a second static table indexed by wing, kind and level.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "core/class_level_up_need_data.h"
#include "core/extend.h"
#include "core/level_up_manager.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "support/game_fixture.h"

using namespace game;
using testing_support::GameFixture;

namespace {

// Six kinds with three wings each, where the final digit is the wing. The strings are written out
// rather than built with LevelUpManager::Key, so a change to the key format, which would orphan
// saved progress, fails here.
const char* const kKeys[18] = {"oilSpeed0",  "oilSpeed1",    "oilSpeed2",    "oilCapacity0", "oilCapacity1",
                               "oilCapacity2", "planeSpeed0", "planeSpeed1", "planeSpeed2",  "checker0",
                               "checker1",   "checker2",     "capacity0",    "capacity1",    "capacity2",
                               "carrier0",   "carrier1",     "carrier2"};

}  // namespace

TEST_F(GameFixture, a_fresh_store_gets_all_eighteen_levels_at_zero) {
  start();
  for (const char* key : kKeys) {
    ASSERT_TRUE(world->prefs().hasKey(key)) << key;
    // The default of -1 would show up if the key were missing, so a 0 here was really stored.
    EXPECT_EQ(world->prefs().getInt(key, -1), 0) << key;
  }
  ASSERT_EQ(LevelUpManager::allLevel.size(), 6u);
  for (const auto& kind : LevelUpManager::allLevel) EXPECT_EQ(kind, std::vector<int>({0, 0, 0}));
}

TEST_F(GameFixture, saved_levels_come_back_on_the_next_run_and_a_level_change_does_not_grow_the_table) {
  start();
  world->prefs().setInt("carrier1", 2);
  world->prefs().setInt("capacity0", 3);
  // The table survives from the first start, so loading has to replace its rows. Appending them
  // would leave twelve rows instead of six, and lookups would still find the old values in the
  // first six.
  start();
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::carrier, 1), 2);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::capacity, 0), 3);
  M_Main::main->level->OnLevelChange(true);
  steps(2);
  EXPECT_EQ(LevelUpManager::allLevel.size(), 6u);
  EXPECT_EQ(LevelUpManager::levelUpMeedData.size(), 3u);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::carrier, 1), 2);
}

// What the balance counts on, whatever the prices are tuned to: each purchase of a kind costs
// more than the one before, and a later wing's costs more than an earlier wing's (its work pays
// more), but for the carry capacity, which is one level for the whole airport.
TEST(ClassLevelUpNeedData, prices_climb_with_each_level_and_from_wing_to_wing) {
  // Indexed as wing, kind, level. Each wing is read from a fresh object, so its rows cannot mix
  // with those of the wing before.
  std::vector<std::vector<std::vector<int>>> wings;
  for (int wing : {0, 1, 2}) {
    ClassLevelUpNeedData data;
    data.Init(wing);
    data.AddList();
    ASSERT_EQ(data.levelUpMeedData.size(), 6u);
    wings.push_back(data.levelUpMeedData);
  }
  for (int kind = 0; kind < LevelUpNameCount; ++kind) {
    for (int wing = 0; wing < 3; ++wing) {
      const auto& row = wings[wing][kind];
      ASSERT_EQ(row.size(), 3u);
      EXPECT_GT(row[0], 0) << "kind " << kind << ", wing " << wing;
      // is_sorted fails a pair when the comparator holds for the later and the earlier element, so
      // less_equal also refuses equal neighbours: prices of 300, 300, 500 would not pass.
      EXPECT_TRUE(std::is_sorted(row.begin(), row.end(), std::less_equal<>()) && row[0] < row[2])
          << "kind " << kind << ", wing " << wing;
      // Wing 0 has no earlier wing to compare with, and capacity is left out because its price
      // does not depend on the wing.
      if (wing > 0 && kind != static_cast<int>(LevelUpName::capacity)) {
        for (int level = 0; level < 3; ++level)
          EXPECT_GT(row[level], wings[wing - 1][kind][level]) << "kind " << kind << ", wing " << wing << ", level " << level;
      }
    }
  }
  ClassLevelUpNeedData other;
  other.Init(7);  // no such wing: wing 0's prices
  other.AddList();
  EXPECT_EQ(other.levelUpMeedData, wings[0]);
}

TEST_F(GameFixture, the_manager_holds_the_price_tables_of_the_three_wings) {
  start();
  ASSERT_EQ(LevelUpManager::levelUpMeedData.size(), 3u);
  EXPECT_EQ(LevelUpManager::Prices(LevelUpName::planeSpeed, 2)->at(2), 3400);
  EXPECT_EQ(LevelUpManager::Prices(LevelUpName::checker, 1)->at(0), 1200);
  // Prices returns a pointer, so this compares addresses: both calls must reach the same row, not
  // merely rows with equal numbers.
  EXPECT_EQ(LevelUpManager::Prices(LevelUpName::capacity, 2), LevelUpManager::Prices(LevelUpName::capacity, 0))
      << "one carry capacity for the whole airport, priced from wing 0's table";
  EXPECT_EQ(LevelUpManager::Prices(LevelUpName::checker, 3), nullptr);
  // Fresh copies: changing one list leaves the others alone (fuel speed and capacity start alike).
  LevelUpManager::levelUpMeedData[0][static_cast<int>(LevelUpName::oilSpeed)][0] = 1;
  // The first fuel speed price has just been set to 1. If the two kinds shared one list, this
  // would read 1 as well.
  EXPECT_EQ(LevelUpManager::Prices(LevelUpName::oilCapacity, 0)->at(0), 300);
}

TEST_F(GameFixture, change_value_sets_the_cell_and_saves_all_eighteen_levels) {
  start();
  // With the keys gone, finding all eighteen afterwards proves that changing one cell saves the
  // whole table, not just checker1.
  for (const char* key : kKeys) world->prefs().deleteKey(key);
  auto& list = Extend::ChangeValue(LevelUpManager::allLevel, static_cast<int>(LevelUpName::checker), 1, 1);
  EXPECT_EQ(&list, &LevelUpManager::allLevel);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::checker, 1), 1);
  for (const char* key : kKeys) EXPECT_TRUE(world->prefs().hasKey(key)) << key;
  EXPECT_EQ(world->prefs().getInt("checker1"), 1);
  EXPECT_EQ(world->prefs().getInt("checker0"), 0);

  // A cell that does not exist changes nothing.
  Extend::ChangeValue(LevelUpManager::allLevel, 6, 0, 1);
  // The call before it goes past the last kind and this one past the last wing, so both indexes
  // have to be checked.
  Extend::ChangeValue(LevelUpManager::allLevel, 0, 3, 1);
  EXPECT_TRUE(logHas("ChangeValue: no cell [6][0]"));
  EXPECT_EQ(LevelUpManager::allLevel.size(), 6u);
}

TEST_F(GameFixture, a_stored_level_out_of_range_is_clamped_with_a_log_line_and_kept_until_the_next_save) {
  start();
  world->prefs().setInt("oilSpeed2", 9);
  world->prefs().setInt("carrier0", -4);
  start();
  // Valid levels run from 0 to 3, the number of prices in a row, so 9 becomes 3 and -4 becomes 0.
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::oilSpeed, 2), 3);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::carrier, 0), 0);
  EXPECT_TRUE(logHas("oilSpeed2 = 9"));
  EXPECT_TRUE(logHas("carrier0 = -4"));
  // Loading corrects only the copy in memory; the store keeps 9 until DataSave writes the table
  // out.
  EXPECT_EQ(world->prefs().getInt("oilSpeed2"), 9);
  LevelUpManager::DataSave();
  EXPECT_EQ(world->prefs().getInt("oilSpeed2"), 3);
}

TEST_F(GameFixture, restarting_a_level_with_a_wiped_store_resets_the_levels_in_memory) {
  start();
  steps(1);
  Extend::ChangeValue(LevelUpManager::allLevel, static_cast<int>(LevelUpName::capacity), 0, 2);
  // This wipes the store while the static table still holds capacity 2. Unless the restart reloads
  // the table, the old level would stay in force and be written back by the next save.
  M_Level::NextLevel();
  steps(1);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::capacity, 0), 0);
  for (const char* key : kKeys) EXPECT_EQ(world->prefs().getInt(key, -1), 0) << key;
}

// The kinds table is what saved keys, shop cards and price rows are read through: each shop's
// three cards sell the kinds a player sees on them, and each name comes back to its kind.
TEST(LevelUpKinds, each_shop_card_sells_its_kind_and_each_name_reads_back) {
  // Cards are numbered from 0 within each shop, so 3 and -1 fall just outside either end and must
  // give no kind instead of reading past the table.
  const struct {
    LevelUpType shop;
    int card;
    std::optional<LevelUpName> sold;
  } cards[] = {
      {LevelUpType::Manager, 0, LevelUpName::oilSpeed}, {LevelUpType::Manager, 1, LevelUpName::oilCapacity},
      {LevelUpType::Manager, 2, LevelUpName::planeSpeed}, {LevelUpType::HR, 0, LevelUpName::checker},
      {LevelUpType::HR, 1, LevelUpName::capacity},       {LevelUpType::HR, 2, LevelUpName::carrier},
      {LevelUpType::HR, 3, std::nullopt},                {LevelUpType::Manager, -1, std::nullopt},
  };
  for (const auto& c : cards) EXPECT_EQ(LevelUpSoldAt(c.shop, c.card), c.sold) << int(c.shop) << " card " << c.card;
  for (const auto& kind : kLevelUpKinds) {
    EXPECT_EQ(LevelUpNameFrom(kind.key), kind.name) << kind.key;
    // Capacity is one level for all wings, so whatever wing is asked for it resolves to 0; the
    // other kinds keep the wing they were given.
    EXPECT_EQ(LevelUpClass(kind.name, 2), kind.name == LevelUpName::capacity ? 0 : 2) << kind.key;
  }
  EXPECT_EQ(LevelUpManager::Key(LevelUpName::carrier, 2), "carrier2");
  EXPECT_EQ(LevelUpNameFrom("cusPay"), std::nullopt);
  // The kinds are numbered 0 to 5, so 6 is the first value that names none, and the lookup must
  // still return a string that can be read.
  EXPECT_STREQ(LevelUpNameText(static_cast<LevelUpName>(6)), "");
}

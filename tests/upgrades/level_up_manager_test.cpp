/*
 * Checks the upgrade levels and price tables that LevelUpManager holds in static members, against
 * the saved prefs that back them. start() loads the levels from prefs, so a test that wants
 * particular stored values calls start(), writes prefs, then calls start() again. Changes go the
 * other way through Extend::ChangeValue or DataSave. The price tables are also checked on their
 * own, without a running game.
 */
#include <gtest/gtest.h>

#include "core/m_level.h"
#include "core/m_main.h"
#include "support/game_fixture.h"
#include "upgrades/class_level_up_need_data.h"
#include "upgrades/extend.h"
#include "upgrades/level_up_manager.h"

using namespace game;
using testing_support::GameFixture;

namespace {

// Ordered by kind, then wing, matching allLevel[kind][wing]: "carrier1" is allLevel[5][1],
// "oilSpeed2" is allLevel[0][2].
const char* const kKeys[18] = {"oilSpeed0",  "oilSpeed1",    "oilSpeed2",    "oilCapacity0", "oilCapacity1",
                               "oilCapacity2", "planeSpeed0", "planeSpeed1", "planeSpeed2",  "checker0",
                               "checker1",   "checker2",     "capacity0",    "capacity1",    "capacity2",
                               "carrier0",   "carrier1",     "carrier2"};

}  // namespace

TEST_F(GameFixture, a_fresh_store_gets_all_eighteen_levels_at_zero) {
  start();
  for (const char* key : kKeys) {
    ASSERT_TRUE(world->prefs().hasKey(key)) << key;
    EXPECT_EQ(world->prefs().getInt(key, -1), 0) << key;
  }
  ASSERT_EQ(LevelUpManager::allLevel.size(), 6u);
  for (const auto& kind : LevelUpManager::allLevel) EXPECT_EQ(kind, std::vector<int>({0, 0, 0}));
}

TEST_F(GameFixture, saved_levels_come_back_on_the_next_run_and_a_level_change_does_not_grow_the_table) {
  start();
  world->prefs().setInt("carrier1", 2);
  world->prefs().setInt("capacity0", 3);
  start();
  EXPECT_EQ(LevelUpManager::allLevel[5][1], 2);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::capacity, 0), 3);
  // The tables are static, so a level change that appended to them would leave more than six kinds
  // or three wings.
  M_Main::main->level->OnLevelChange(true);
  steps(2);
  EXPECT_EQ(LevelUpManager::allLevel.size(), 6u);
  EXPECT_EQ(LevelUpManager::levelUpMeedData.size(), 3u);
  EXPECT_EQ(LevelUpManager::allLevel[5][1], 2);
}

TEST(ClassLevelUpNeedData, prices_per_wing_in_kind_order) {
  struct Case {
    int wing;
    std::vector<std::vector<int>> prices;
  };
  // Rows follow the kind order of kKeys; columns are the prices of the first, second and third
  // upgrade. Fuel and plane rows rise by 600 per wing, checker and carrier by 500, capacity not at
  // all: checker in wing 2 starts at 1000 + 2 * 500 = 2000.
  const Case cases[] = {
      {0, {{300, 500, 700}, {300, 500, 700}, {500, 700, 900}, {1000, 1500, 2000}, {1000, 2000, 3000}, {1000, 1500, 2000}}},
      {1, {{900, 1100, 1300}, {900, 1100, 1300}, {1100, 1300, 1500}, {1500, 2000, 2500}, {1000, 2000, 3000}, {1500, 2000, 2500}}},
      {2, {{1500, 1700, 1900}, {1500, 1700, 1900}, {1700, 1900, 2100}, {2000, 2500, 3000}, {1000, 2000, 3000}, {2000, 2500, 3000}}},
  };
  for (const auto& c : cases) {
    ClassLevelUpNeedData data;
    data.Init(c.wing);
    data.AddList();
    EXPECT_EQ(data.levelUpMeedData, c.prices) << "wing " << c.wing;
  }
}

TEST_F(GameFixture, the_manager_holds_the_price_tables_of_the_three_wings) {
  start();
  ASSERT_EQ(LevelUpManager::levelUpMeedData.size(), 3u);
  // Prices are indexed [wing][kind][level], whereas allLevel puts the kind first.
  EXPECT_EQ(LevelUpManager::levelUpMeedData[2][static_cast<int>(LevelUpName::planeSpeed)][2], 2100);
  EXPECT_EQ(LevelUpManager::levelUpMeedData[1][static_cast<int>(LevelUpName::checker)][0], 1500);
  // Fresh copies: changing one wing's table leaves the others alone.
  LevelUpManager::levelUpMeedData[0][0][0] = 1;
  // This row belongs to another kind of the same wing and also starts at 300, so storage shared
  // between rows would show up as 1.
  EXPECT_EQ(LevelUpManager::levelUpMeedData[0][1][0], 300);
}

TEST_F(GameFixture, change_value_sets_the_cell_and_saves_all_eighteen_levels) {
  start();
  // With the keys gone, finding them again proves that one change writes the whole set, not just
  // its own cell.
  for (const char* key : kKeys) world->prefs().deleteKey(key);
  auto& list = Extend::ChangeValue(LevelUpManager::allLevel, static_cast<int>(LevelUpName::checker), 1, 1);
  EXPECT_EQ(&list, &LevelUpManager::allLevel);
  EXPECT_EQ(LevelUpManager::allLevel[3][1], 1);
  for (const char* key : kKeys) EXPECT_TRUE(world->prefs().hasKey(key)) << key;
  EXPECT_EQ(world->prefs().getInt("checker1"), 1);
  EXPECT_EQ(world->prefs().getInt("checker0"), 0);

  // A cell that does not exist changes nothing.
  Extend::ChangeValue(LevelUpManager::allLevel, 6, 0, 1);
  // Valid wings are 0 to 2, so 3 is one past the end, as 6 is for kinds.
  Extend::ChangeValue(LevelUpManager::allLevel, 0, 3, 1);
  EXPECT_TRUE(logHas("ChangeValue: no cell [6][0]"));
  EXPECT_EQ(LevelUpManager::allLevel.size(), 6u);
}

TEST_F(GameFixture, a_stored_level_out_of_range_is_clamped_with_a_log_line_and_kept_until_the_next_save) {
  start();
  world->prefs().setInt("oilSpeed2", 9);
  world->prefs().setInt("carrier0", -4);
  start();
  EXPECT_EQ(LevelUpManager::allLevel[0][2], 3);
  EXPECT_EQ(LevelUpManager::allLevel[5][0], 0);
  EXPECT_TRUE(logHas("oilSpeed2 = 9"));
  EXPECT_TRUE(logHas("carrier0 = -4"));
  // Loading clamps to 0..3 in memory only; the raw 9 stays stored until DataSave writes the 3.
  EXPECT_EQ(world->prefs().getInt("oilSpeed2"), 9);
  LevelUpManager::DataSave();
  EXPECT_EQ(world->prefs().getInt("oilSpeed2"), 3);
}

TEST_F(GameFixture, restarting_a_level_with_a_wiped_store_resets_the_levels_in_memory) {
  start();
  steps(1);
  // Puts a nonzero level in memory and in prefs, so the zeros below can only come from the
  // restart.
  Extend::ChangeValue(LevelUpManager::allLevel, static_cast<int>(LevelUpName::capacity), 0, 2);
  M_Level::NextLevel();
  steps(1);
  EXPECT_EQ(LevelUpManager::allLevel[4][0], 0);
  // The default of -1 keeps a missing key from passing as a stored 0.
  for (const char* key : kKeys) EXPECT_EQ(world->prefs().getInt(key, -1), 0) << key;
}

/*
 * Checks the saved preferences and the JSON save files through a bare engine world on a scratch
 * data folder, with no game scene started. The fixture publishes that world in GameContext::world,
 * because the GameData and M_Level calls are handed no world of their own. The tests write through
 * the game's calls or straight to disk, then compare the returned values, the log and the files.
 */
#include "core/game_data.h"

#include <gtest/gtest.h>

#include "app/modules.h"
#include "core/m_level.h"
#include "support/game_fixture.h"

using namespace game;
using test_support::readBytes;

class SavedData : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::WorldConfig c;
    c.dataDir = data;
    world = std::make_unique<engine::World>(c);
    GameContext::world = world.get();
  }
  void TearDown() override {
    world.reset();
    app::resetGameStatics();
  }
  test_support::ScratchFolder scratch;
  // Members are built in order, so scratch must stay above data, whose initialiser calls it; world
  // comes last and so is destroyed before the folder object.
  std::filesystem::path data = scratch.path();
  std::unique_ptr<engine::World> world;
};

TEST_F(SavedData, get_prefs_reads_the_level_or_the_default_without_writing) {
  EXPECT_EQ(GameData::GetPrefs(Prefs::Level, 7), 7);
  EXPECT_FALSE(world->prefs().hasKey("Level"));
  GameData::SavaPrefs(Prefs::Level, 5);
  EXPECT_EQ(GameData::GetPrefs(Prefs::Level, 7), 5);
  EXPECT_EQ(M_Level::Level(), 5);
  EXPECT_FALSE(world->prefs().dirty());  // the writers flush
}

TEST_F(SavedData, save_files_round_trip_per_index_and_bad_files_give_nothing) {
  EXPECT_EQ(GameData::LoadNormalData<NormalData>(JsonName::normal, 1), nullptr);
  GameData::SaveNormalData(NormalData{}, JsonName::normal, 1);
  EXPECT_TRUE(std::filesystem::exists(data / "saves" / "normal1.json"));
  auto loaded = GameData::LoadNormalData<NormalData>(JsonName::normal, 1);
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(*loaded, NormalData{});
  EXPECT_EQ(GameData::LoadNormalData<NormalData>(JsonName::normal, 0), nullptr);

  // A cut-off object, an array in place of an object, an empty file and a number too large for a
  // double.
  for (const char* bad : {"{not json", "[1, 2]", "", "{\"a\": 1e400}"}) {
    std::ofstream(data / "saves" / "special0.json", std::ios::trunc) << bad;
    // Cleared each round, so the last line checked below can only come from this load.
    world->log().clear();
    EXPECT_EQ(GameData::LoadNormalData<SpecialData>(JsonName::special, 0), nullptr) << bad;
    ASSERT_FALSE(world->log().lines().empty()) << bad;
    EXPECT_NE(world->log().lines().back().find((data / "saves" / "special0.json").string()), std::string::npos);
    EXPECT_EQ(readBytes(data / "saves" / "special0.json"), bad);  // left as it was
  }
}

TEST_F(SavedData, clear_json_deletes_every_file_in_sub_folders_and_logs_each) {
  GameData::SaveNormalData(NormalData{}, JsonName::normal, 0);
  std::filesystem::create_directories(data / "saves" / "deep" / "er");
  std::ofstream(data / "saves" / "deep" / "a.txt") << "a";
  std::ofstream(data / "saves" / "deep" / "er" / "b.txt") << "b";
  world->prefs().setInt("Coin", 5);
  world->prefs().flush();
  world->log().clear();
  M_Level::ClearJson();
  const auto& log = world->log().lines();
  // One line for the count, then one per file: normal0.json, a.txt and b.txt make "3" and three
  // more lines, and the folders add none.
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0], "3");
  EXPECT_NE(std::find(log.begin(), log.end(), "b.txt has been deleted"), log.end());
  EXPECT_FALSE(std::filesystem::exists(data / "saves" / "deep" / "er" / "b.txt"));
  EXPECT_FALSE(std::filesystem::exists(data / "saves" / "normal0.json"));
  EXPECT_TRUE(std::filesystem::exists(data / "prefs.json"));  // the preferences are not save files
}

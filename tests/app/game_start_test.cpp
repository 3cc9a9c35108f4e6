#include "app/game_start.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "app/app.h"
#include "app/modules.h"
#include "support/game_folders.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Resumes, grants coins, walks, then pauses twice, so a second pause saves speed 0: a run that
// inherits that saved speed freezes at its first resume; one that inherits the callback lists
// grants the coins twice.
constexpr const char* kScript = R"([
  {"frame": 3, "type": "key", "key": "O"},
  {"frame": 5, "type": "key", "key": "C"},
  {"frame": 10, "type": "press", "x": 540, "y": 1400},
  {"frame": 12, "type": "move", "x": 700, "y": 1250},
  {"frame": 40, "type": "move", "x": 400, "y": 1300},
  {"frame": 70, "type": "release", "x": 400, "y": 1300},
  {"frame": 75, "type": "press", "x": 540, "y": 1400},
  {"frame": 77, "type": "move", "x": 560, "y": 1200},
  {"frame": 100, "type": "key", "key": "P"},
  {"frame": 102, "type": "key", "key": "P"}
])";

nlohmann::json playOnce(const fs::path& data) {
  std::string error;
  auto script = engine::ScriptInput::parse(kScript, "script", &error);
  EXPECT_TRUE(script) << error;
  app::GameConfig config;
  config.dataDir = data;
  config.seed = 7;
  config.input = &*script;
  auto world = app::startGame(config, error);
  EXPECT_TRUE(world) << error;
  if (!world) return {};
  for (int i = 0; i < 110; ++i) world->step();
  world->prefs().flush();
  auto dump = app::dumpWorld(*world);
  // Screenshot names are unique on purpose; only their shape must match.
  const std::regex uuid("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");
  for (auto& line : dump["log"]) line = std::regex_replace(line.get<std::string>(), uuid, "UUID");
  return dump;
}

TEST(GameStart, a_second_game_in_one_process_ends_exactly_like_the_first) {
  test_support::ScratchFolder scratch;
  const auto data = scratch.path() / "data";
  const auto first = playOnce(data);
  fs::remove_all(data);
  const auto second = playOnce(data);
  app::resetGameStatics();
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first["prefs"]["Coin"], 2000);
  EXPECT_TRUE(first == second) << "what the second run did differently:\n"
                               << nlohmann::json::diff(first, second).dump(1);
}

TEST(GameStart, a_missing_scene_or_resources_folder_is_an_error_that_names_it) {
  test_support::ScratchFolder scratch;
  struct Case {
    const char* what;
    app::GameConfig config;
    std::string expected;
  };
  app::GameConfig noScene;
  noScene.dataDir = scratch.path();
  noScene.scene = scratch.path() / "nowhere.json";
  app::GameConfig noResources;
  noResources.dataDir = scratch.path();
  noResources.resourceDir = scratch.path() / "no-resources";
  for (const auto& c : {Case{"scene", noScene, "nowhere.json"}, Case{"resources", noResources, "no-resources"}}) {
    std::string error;
    EXPECT_EQ(app::startGame(c.config, error), nullptr) << c.what;
    EXPECT_NE(error.find(c.expected), std::string::npos) << c.what << ": " << error;
  }
}

// The look and benchmark scenes hold the game's own templates, rules and all, without the game
// root that loads a level: each plays half a minute with nothing logged.
TEST(GameStart, every_look_scene_plays_without_a_problem) {
  test_support::ScratchFolder scratch;
  for (const auto& entry : fs::directory_iterator(fs::path(AIRPORT_SOURCE_DIR) / "resources" / "scenes")) {
    const auto name = entry.path().filename().string();
    if (name == "main.json") continue;  // the game itself
    app::GameConfig config;
    config.dataDir = scratch.path() / name;
    config.scene = entry.path();
    config.headless = true;
    std::string error;
    auto world = app::startGame(config, error);
    ASSERT_TRUE(world) << name << ": " << error;
    for (int i = 0; i < 1800; ++i) world->step();
    EXPECT_TRUE(world->log().lines().empty()) << name << ": " << world->log().lines().front();
    world.reset();
    app::resetGameStatics();
  }
}

TEST(GameStart, the_module_table_has_one_row_per_game_folder_named_after_it) {
  std::vector<std::string> rows;
  for (const auto* m : app::gameModules()) rows.push_back(m->name);
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows.front(), "core") << "every other subsystem builds on the game root";
  std::sort(rows.begin(), rows.end());
  EXPECT_EQ(rows, test::gameFolders());
}

}  // namespace

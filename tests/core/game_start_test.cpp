/*
 * Plays the game through its start-up, reloads and level changes, and compares three views of the
 * same state: the preference store in memory, the JSON file on disk and the labels on screen. The
 * tests built on the fixture call start() and then advance frames with steps(); a second start()
 * on the same data folder stands for the next run. The game objects are reached through statics
 * such as M_Main::main and UI_Manager::CoinText, so these are read only after a start. Tests that
 * build their own world, or damage files under one, also have to mind when that world is released.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>
#include <tuple>

#include "app/autoplay.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "passengers/wait_checked.h"
#include "player/player_move.h"
#include "player/ui_control.h"
#include "upgrades/level_up_ui.h"
#include "support/game_fixture.h"
#include "support/bot_game.h"

using namespace game;
using testing_support::GameFixture;
using testing_support::readBytes;

namespace {

// Reads the file itself rather than the live store, so a value that was set but not yet flushed is
// not found here. Malformed JSON throws, which fails the calling test.
nlohmann::json prefsOnDisk(const std::filesystem::path& data) {
  return nlohmann::json::parse(readBytes(data / "prefs.json"));
}

}  // namespace

TEST_F(GameFixture, fresh_start_saves_coins_and_level_shows_them_and_pulses_once) {
  start();
  steps(1);
  EXPECT_EQ(world->prefs().getInt("Coin"), 1000);
  EXPECT_EQ(world->prefs().getInt("Level"), 1);
  auto disk = prefsOnDisk(data);  // both first reads flush
  EXPECT_EQ(disk["ints"]["Coin"], 1000);
  EXPECT_EQ(disk["ints"]["Level"], 1);
  EXPECT_EQ(UI_Manager::CoinText->text, "1000");
  // The width is 50 plus 27.16 for each digit of the balance: 1000 has four digits, so 50 + 108.64
  // = 158.64.
  EXPECT_FLOAT_EQ(UI_Manager::CoinBGImg->size.x, 158.64f);
  EXPECT_FLOAT_EQ(UI_Manager::CoinBGImg->size.y, 60.0f);
  EXPECT_EQ(M_Level::LevelText()->text, "Level1");
  EXPECT_EQ(world->haptics().pulseCount(), 1);
  ASSERT_NE(M_Main::main->level->Instance(), nullptr);
  EXPECT_EQ(M_Main::main->level->Instance()->name(), "Level1");
}

TEST_F(GameFixture, a_second_run_keeps_every_value) {
  start();
  steps(2);
  M_Coin::GetCoin(-250);
  M_Level::JumpLevel(3);
  world->prefs().setInt("ori0", 12);
  // The second start must find 1000 - 250 = 750 coins, level 3 and the ori0 value. A start that
  // wrote its defaults over existing keys would bring back 1000 coins and level 1.
  start();
  steps(1);
  EXPECT_EQ(M_Coin::Coin(), 750);
  EXPECT_EQ(M_Level::Level(), 3);
  EXPECT_EQ(world->prefs().getInt("ori0"), 12);
  EXPECT_EQ(M_Level::LevelText()->text, "Level3");
  EXPECT_EQ(UI_Manager::CoinText->text, "750");
}

TEST_F(GameFixture, the_wallet_stops_at_the_int_limits_instead_of_wrapping) {
  start();
  // The limit applies to the sum, not to the two operands: INT_MAX - 5 plus 1000 stops at INT_MAX,
  // while INT_MAX plus INT_MIN is an ordinary -1. Only the first row has to name std::tuple; the
  // others take their type from it.
  for (auto [balance, change, expected] : {std::tuple{INT_MAX - 5, 1000, INT_MAX}, {INT_MAX, INT_MAX, INT_MAX},
                                           {INT_MIN + 5, -1000, INT_MIN}, {INT_MIN, INT_MIN, INT_MIN},
                                           {INT_MAX, INT_MIN, -1}}) {
    // Writing the key directly puts the balance at the limit without passing through the addition
    // under test.
    world->prefs().setInt("Coin", balance);
    M_Coin::GetCoin(change);
    EXPECT_EQ(M_Coin::Coin(), expected) << balance << " + " << change;
  }
}

TEST_F(GameFixture, a_corrupted_preferences_file_is_logged_kept_aside_and_loses_nothing) {
  start();
  M_Coin::GetCoin(234);
  world->prefs().flush();
  // The old world goes before its file is overwritten, so nothing it may still write can replace
  // the garbage.
  world.reset();
  // The text breaks off in the middle of the number. A reader that salvaged what it could would
  // report 12 coins, so the 1234 expected below has to come from another copy of the data.
  const std::string garbage = "{\"version\":1,\"ints\":{\"Coin\":12";
  // The stream is a temporary that closes at the end of the statement, so the bytes are in the
  // file before the next start reads it.
  std::ofstream(data / "prefs.json", std::ios::trunc) << garbage;
  start();
  steps(1);
  EXPECT_TRUE(logHas((data / "prefs.json").string()));
  EXPECT_EQ(M_Coin::Coin(), 1234);
  bool keptAside = false;
  // The name is matched by its prefix because a suffix may follow it, and the contents are
  // compared so that an empty or rewritten copy does not pass.
  for (const auto& f : std::filesystem::directory_iterator(data))
    if (f.path().filename().string().rfind("prefs.json.corrupt", 0) == 0) keptAside = readBytes(f.path()) == garbage;
  EXPECT_TRUE(keptAside);
}

// Saved values of the wrong type or range are read as the game reads the key: converted when
// exact, else as if absent (the zone unpaid, level 1, 1000 coins), never as 0.
TEST_F(GameFixture, a_saved_value_of_the_wrong_type_is_converted_when_exact_or_read_as_its_default) {
  // One preferences file with a single odd entry. The text in sections is spliced in after the
  // version field, the three numbers are what the game must hold two frames later, and logged is a
  // piece of the log line that must mention the entry.
  struct Case {
    const char* sections;
    int ori0, level, coin;
    const char* logged;
  };
  const Case cases[] = {
      {R"("floats":{"ori0":30.0})", 30, 1, 1000, "\"ori0\" = 30.0 is read as 30"},
      {R"("floats":{"ori0":12.0})", 12, 1, 1000, "\"ori0\""},
      {R"("floats":{"ori0":0.5})", 30, 1, 1000, "\"ori0\" = 0.5"},
      {R"("strings":{"ori0":"free"})", 30, 1, 1000, "\"ori0\""},
      {R"("floats":{"Level":2.0})", 40, 2, 1000, "\"Level\" = 2.0"},  // level 2 is Seaside: its first pad costs 40
      {R"("floats":{"Level":2.5})", 30, 1, 1000, "\"Level\" = 2.5"},
      {R"("strings":{"Level":"2"})", 30, 1, 1000, "\"Level\""},
      {R"("ints":{"Level":0})", 30, 1, 1000, "\"Level\" = 0"},
      {R"("ints":{"Level":-4})", 30, 1, 1000, "\"Level\" = -4"},
      {R"("floats":{"Coin":700.0})", 30, 1, 700, "\"Coin\" = 700.0"},
      {R"("floats":{"Coin":70.5})", 30, 1, 1000, "\"Coin\" = 70.5"},
      {R"("ints":{"Coin":-2147483648})", 30, 1, 0, "\"Coin\" = -2147483648 is out of its range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections);
    // Each case needs an empty folder. The world is released first so that it cannot write the
    // previous case's values into the new one, and the folder is made again because opening an
    // ofstream does not create directories.
    world.reset();
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    std::ofstream(data / "prefs.json") << R"({"version":1,)" << c.sections << "}";
    start();
    steps(2);
    // The fallback of -1 tells a key that is absent apart from any price the table expects.
    EXPECT_EQ(world->prefs().getInt("ori0", -1), c.ori0);
    EXPECT_EQ(M_Level::Level(), c.level);
    EXPECT_EQ(M_Coin::Coin(), c.coin);
    EXPECT_NE(M_Main::main->level->Instance(), nullptr) << "an airport is loaded";
    EXPECT_TRUE(logHas(c.logged));
    // These files are valid JSON with unsuitable values, so they must not be set aside as corrupt.
    EXPECT_FALSE(std::filesystem::exists(data / "prefs.json.corrupt-1"));
  }
}

// A level the checker refuses is not played: the game does not start, with the problems named.
TEST(LevelAtLoad, a_level_the_checker_refuses_is_not_played_and_its_problems_are_named) {
  // A single edit to one template: the first occurrence of from in the named file becomes to, and
  // the start must then fail with an error that contains logged.
  struct Case {
    const char* what;
    const char* file;
    std::string from, to;
    const char* logged;
  };
  const std::string pile = R"("type": "OnlyMoneyGet", "classNum": 0)";
  const std::string waker = R"({"type": "AwakeAnother", "another": "../../../../BusStop"})";
  // The second row repeats an entry inside its JSON array, so the file still parses and only the
  // meaning is wrong. In the third, 3.4e38 still fits in a float, whose largest value is about
  // 3.4028e38, so the range check has to refuse it rather than an overflow.
  const Case cases[] = {
      {"a shop class out of range", "airport_wing", pile, R"("type": "OnlyMoneyGet", "classNum": 7)",
       "OnlyMoneyGet.classNum: must be a class index"},
      {"a site woken twice", "airport_wing", waker, waker + ", " + waker, "more than once"},
      {"a position far beyond the level", "Level1", R"("name": "Level1")",
       R"("name": "Level1", "position": [3.4e38, 3.4e38, 3.4e38])", "within +-100000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchFolder scratch;
    const auto res = scratch.path() / "resources";
    // The edit is made on a scratch copy, so the templates in the source tree stay as they are for
    // the other tests.
    std::filesystem::copy(std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources", res,
                          std::filesystem::copy_options::recursive);
    const auto file = res / "templates" / (std::string(c.file) + ".json");
    std::string text = readBytes(file);
    // If a template is reworded and the text is gone, this stops the test with a clear failure;
    // replace() called with npos would throw instead.
    ASSERT_NE(text.find(c.from), std::string::npos);
    text.replace(text.find(c.from), c.from.size(), c.to);
    std::ofstream(file, std::ios::trunc) << text;

    app::GameConfig config;
    config.dataDir = scratch.path() / "data";
    config.resourceDir = res;
    // No empty airport to play on: the start fails as for a scene with problems, naming them.
    std::string error;
    auto world = app::startGame(config, error);
    EXPECT_FALSE(world);
    EXPECT_NE(error.find(c.logged), std::string::npos) << error;
    // The error names Level1 even when the edit was made in airport_wing, so a problem in a
    // template that the level uses must make the whole level unusable.
    EXPECT_NE(error.find("no usable level template \"Level1\""), std::string::npos) << error;
    EXPECT_NE(error.find("level 1: its template \"Level1\" could not be played"), std::string::npos) << error;
  }
}

TEST_F(GameFixture, every_frame_runs_the_developer_key_poll_once) {
  struct Keys : engine::InputSource {
    void poll(int frame, engine::InputFrame& out) override {
      // Three taps add 3000 to the starting 1000, giving 4000. A poll that ran twice in a frame
      // would pay each tap twice and end at 7000.
      if (frame == 3 || frame == 5 || frame == 7) {
        out.keyDown("C");
        out.keyUp("C");
      }
    }
  } keys;
  start(&keys);
  EXPECT_EQ(M_Main::s_OnApplicationUpdate.Count(), 1u);
  steps(10);
  EXPECT_EQ(M_Coin::Coin(), 4000);
  steps(40);  // the label counts up to the new balance
  EXPECT_EQ(UI_Manager::CoinText->text, "4000");
}

TEST_F(GameFixture, a_missing_level_template_is_logged_and_the_root_scene_keeps_running) {
  start();
  M_Main::main->level->levelName = "NoSuchLevel";
  // Passing true reloads without advancing the level number, which is why the log names
  // NoSuchLevel1; the call without an argument moves on to level 2.
  M_Main::main->level->OnLevelChange(true);
  steps(5);
  EXPECT_TRUE(logHas("NoSuchLevel1"));
  EXPECT_EQ(M_Main::main->level->Instance(), nullptr);
  // A name that climbs out of the templates folder must load nothing either, even though it points
  // towards a scene.
  M_Main::main->level->levelName = "../scenes/main";
  M_Main::main->level->OnLevelChange(true);
  EXPECT_EQ(M_Main::main->level->Instance(), nullptr);
  steps(5);
  EXPECT_EQ(world->frameCount(), 10);
}

// Statics that name one object of the scene are cleared with it: the level replaced by one that
// fails to load leaves no player behind, and neither do the HUD's controls once destroyed. The
// bot reads them every frame.
TEST(LevelReplaced, statics_naming_destroyed_objects_are_cleared_and_the_bot_plays_on) {
  // Locals are destroyed in reverse order, so the world goes before the bot that plays in it, and
  // the scratch folder goes last.
  test_support::ScratchFolder scratch;
  app::Autoplay bot;
  std::string error;
  auto world = test_support::startWithBot(bot, scratch.path(), error);
  ASSERT_TRUE(world) << error;
  for (int i = 0; i < 10; ++i) world->step();
  ASSERT_NE(PlayerMove::playerMove, nullptr);
  ASSERT_NE(LevelUpUI::instance, nullptr);
  ASSERT_NE(UI_Control::ui_Control, nullptr);
  M_Main::main->level->levelName = "NoSuchLevel";
  M_Main::main->level->OnLevelChange(true);
  // Eleven seconds at 60 frames each, one more than the delay. The bot keeps running throughout,
  // so a static left pointing at the destroyed player would be used here.
  for (int i = 0; i < 60 * 11; ++i) world->step();  // the old level goes after ten seconds
  EXPECT_EQ(M_Main::main->level->Instance(), nullptr);
  EXPECT_EQ(PlayerMove::playerMove, nullptr);
  EXPECT_EQ(WaitChecked::instance, nullptr);
  // The HUD's controls outlive the level change, so they have to be destroyed by hand to see their
  // statics cleared.
  world->destroy(LevelUpUI::instance->gameObject());
  world->destroy(UI_Control::ui_Control->gameObject());
  for (int i = 0; i < 5; ++i) world->step();
  EXPECT_EQ(LevelUpUI::instance, nullptr);
  EXPECT_EQ(UI_Control::ui_Control, nullptr);
  // This test does not use the fixture, so it releases the world and resets the statics itself;
  // otherwise a later test in the process could see what is left.
  world.reset();
  app::resetGameStatics();
}

TEST_F(GameFixture, level_change_replaces_the_instance_and_destroys_the_old_after_ten_seconds) {
  start();
  steps(1);
  // The reference turns false once its object is destroyed, so it can be tested after the old
  // level is gone, which a raw pointer would not allow.
  engine::Ref<engine::GameObject> old = M_Main::main->level->Instance();
  M_Main::main->level->OnLevelChange();
  EXPECT_EQ(M_Level::Level(), 2);
  EXPECT_EQ(M_Level::LevelText()->text, "Level2");
  EXPECT_EQ(M_Main::main->level->Instance()->name(), "Level2");
  ASSERT_TRUE(old);
  EXPECT_FALSE(old->activeSelf());
  EXPECT_NE(M_Main::main->level->Instance(), old.get());
  // 599 frames are 9.98 seconds, just inside the delay, and two more make 10.02. The old level is
  // already inactive during the wait.
  steps(599);
  EXPECT_TRUE(old);
  steps(2);
  EXPECT_FALSE(old);
}

TEST_F(GameFixture, next_level_wipes_the_store_but_keeps_the_level_number) {
  start();
  M_Level::JumpLevel(4);
  M_Coin::GetCoin(500);
  world->prefs().setInt("checker0", 2);
  // Before this call the wallet holds 1500. The wipe takes it back to the starting 1000, while
  // level 4 has to be carried across.
  M_Level::NextLevel();
  EXPECT_EQ(M_Level::Level(), 4);
  EXPECT_EQ(M_Coin::Coin(), 1000);
  EXPECT_EQ(world->prefs().getInt("checker0", -1), 0);  // wiped, then written afresh by the level table
  EXPECT_EQ(UI_Manager::CoinText->text, "1000");
}

// Levels up to teach + loop load their own index, and later ones cycle through the loop part. With
// 2 and 3, level 9 gives (9 - 2) % 3 = 1 and so index 3, while level 8 gives 0, which stands for
// the last one, 5. A loop of 0 leaves the number unchanged, so there is no remainder by zero.
TEST(LevelIndex, load_index_follows_tutorial_and_loop_counts) {
  struct Case {
    int teach, loop, level, index;
  } cases[] = {
      {0, 1, 1, 1},  {0, 1, 2, 1},  {0, 1, 50, 1}, {2, 3, 1, 1},  {2, 3, 5, 5},  {2, 3, 6, 3},
      {2, 3, 7, 4},  {2, 3, 8, 5},  {2, 3, 9, 3},  {0, 0, 7, 7},  {3, 0, 12, 12}, {3, -1, 5, 2},
      {3, -1, 9, 2}, {0, 1, 0, 0},  {0, 1, -4, -4},
  };
  for (const auto& c : cases)
    EXPECT_EQ(M_Level::LoadIndex(c.level, c.teach, c.loop), c.index)
        << "T " << c.teach << " C " << c.loop << " level " << c.level;
}

// Zero and negative balances get the bare 50. The digits are those of the value as a float: near
// 100 million floats lie 8 apart, so 99999995 rounds down to 99999992 and has eight digits
// (267.28), while 99999996 is a tie that rounds to 100000000 and has nine (294.44).
TEST(CoinDisplay, background_width_follows_single_precision_digit_count) {
  struct Case {
    int value;
    float width;
  } cases[] = {{0, 50.0f},         {-5, 50.0f},         {1, 77.16f},         {9, 77.16f},
               {10, 104.32f},      {99, 104.32f},       {100, 131.48f},      {1000, 158.64f},
               {99999, 185.8f},    {99999995, 267.28f}, {99999996, 294.44f}, {99999999, 294.44f},
               {100000000, 294.44f}};
  for (const auto& c : cases) EXPECT_NEAR(UI_Manager::CoinBackgroundWidth(c.value), c.width, 1e-3f) << c.value;
}

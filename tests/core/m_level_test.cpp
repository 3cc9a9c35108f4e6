// The loop of airports as the shipped level data sets it, the way on from one to the next, and
// what becomes of saves written before there was more than one airport.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "core/level_rules.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/next_airport.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "passengers/only_money_get.h"
#include "support/game_fixture.h"
#include "support/zones.h"
#include "core/level_up_manager.h"

using namespace game;
using testing_support::GameFixture;

namespace {

namespace fs = std::filesystem;

// A prefs.json of the given keys, as the store writes it.
void writePrefs(const fs::path& data, const nlohmann::json& ints, const nlohmann::json& strings = nlohmann::json::object()) {
  fs::create_directories(data);
  std::ofstream(data / "prefs.json") << nlohmann::json{{"version", 1}, {"ints", ints}, {"strings", strings}}.dump();
}

// What the game had saved: ints and strings by key.
nlohmann::json savedInts(engine::World& world) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : world.prefs().entries())
    if (const int* i = std::get_if<int>(&value)) out[key] = *i;
  return out;
}

TEST_F(GameFixture, the_shipped_loop_plays_level1_once_then_level2_and_level3_in_turn) {
  start();
  EXPECT_EQ(M_Level::teachCount, 1);
  EXPECT_EQ(M_Level::loopCount, 2);
  const char* expected[] = {"Level1", "Level2", "Level3", "Level2", "Level3", "Level2", "Level3"};
  for (int level = 1; level <= 7; ++level)
    EXPECT_EQ(M_Main::main->level->TemplateName(level), expected[level - 1]) << "level " << level;
}

TEST(LevelLoader, a_root_scene_without_the_counts_keeps_the_one_airport_loop) {
  engine::World world;
  engine::ComponentRegistry& r = world.registry();
  M_Level::Register(r);
  LevelRules::Register(r);
  auto& o = world.createObject("Root");
  auto& level = o.addComponent<M_Level>();
  EXPECT_EQ(level.levelTeachCount, 0);
  EXPECT_EQ(level.levelLoopCount, 1);
}

// Each airport's figures come from its level data: Level1 the defaults, the others dearer.
TEST_F(GameFixture, each_airport_pays_and_prices_by_its_own_rules) {
  struct Case {
    int level;
    const char* name;
    int piece, clerk0, clerk2;
  } cases[] = {{1, "Level1", 30, 250, 2600}, {2, "Level2", 40, 250, 2600}, {3, "Level3", 43, 300, 2400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start();
    M_Level::JumpLevel(c.level);
    steps(1);
    ASSERT_EQ(M_Main::main->level->Instance()->name(), c.name);
    OnlyMoneyGet pile;
    pile.classNum = 2;
    EXPECT_EQ(pile.Pay(), 3 * c.piece);
    EXPECT_EQ(AirportControl::flyNum, 10);
    EXPECT_EQ(Airport::flyNeedOriNum, 6);
    const int checker = static_cast<int>(LevelUpName::checker);
    EXPECT_EQ(LevelUpManager::levelUpMeedData[0][checker][0], c.clerk0);
    EXPECT_EQ(LevelUpManager::levelUpMeedData[2][checker][0], c.clerk2);
  }
}

TEST(LevelRulesCheck, broken_figures_are_named_and_the_defaults_used_instead) {
  AirportRules rules;
  rules.piecePay = 0;
  rules.flyNum = 0;
  rules.staffPrices = {{250, 800}, {1, 2, 3}, {1, 2, 3}};
  rules.capacityPrices = {1, 2, 3, 4};
  rules.title = "Broken";
  const auto problems = rules.Problems();
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0].rfind("piecePay:", 0), 0u);
  EXPECT_EQ(problems[1].rfind("flyNum:", 0), 0u);
  EXPECT_EQ(problems[2].rfind("staffPrices:", 0), 0u);
  EXPECT_EQ(problems[3].rfind("capacityPrices:", 0), 0u);

  engine::World world;
  GameContext::world = &world;
  LevelRules::SetCurrent(rules, "Broken.json");
  EXPECT_EQ(LevelRules::Current().title, "Broken");
  EXPECT_EQ(LevelRules::Current().piecePay, 30);
  EXPECT_EQ(LevelRules::Current().flyNum, 10);
  EXPECT_EQ(LevelRules::Current().staffPrices, AirportRules().staffPrices);
  EXPECT_EQ(LevelRules::Current().capacityPrices, AirportRules().capacityPrices);
  EXPECT_EQ(world.log().lines().size(), 4u);
  EXPECT_NE(world.log().lines()[0].find("Broken.json"), std::string::npos);
  app::resetGameStatics();
}

TEST(StartBonus, a_tenth_of_the_coins_left_at_most_the_next_airports_cap) {
  AirportRules rules;
  rules.startBonusMax = 165;
  for (auto [coins, bonus] : {std::pair{0, 0}, {9, 0}, {600, 60}, {1650, 165}, {100640, 165}, {INT_MAX, 165}})
    EXPECT_EQ(M_Level::StartBonus(coins, rules), bonus) << coins;
  rules.startBonusMax = 0;
  EXPECT_EQ(M_Level::StartBonus(100640, rules), 0);
}

// A save of the one-airport game on level 1 holds Level1's keys: it plays on exactly as it was.
TEST_F(GameFixture, a_save_on_level_1_from_before_the_loop_loads_unchanged) {
  const nlohmann::json ints = {{"Level", 1}, {"Coin", 4321}, {"ori0", 0}, {"cus0", 0}, {"plane0", 0}, {"ori1", 40},
                               {"checker0", 2}, {"SoundOn", 0}, {"HapticsOn", 1}};
  writePrefs(data, ints);
  start();
  steps(2);
  const auto saved = savedInts(*world);
  for (const auto& [key, value] : ints.items()) EXPECT_EQ(saved.value(key, -1), value.get<int>()) << key;
  EXPECT_EQ(world->prefs().getString("LevelTemplate"), "Level1");
  EXPECT_EQ(M_Main::main->level->Instance()->name(), "Level1");
  EXPECT_FALSE(fs::exists(data / "saves" / "set-aside"));
}

// A save of the one-airport game past level 1 holds Level1's zone keys, which the airport its
// level now loads would read as its own: they are kept aside in a file and that airport starts
// fresh, with the level number and the switches.
TEST_F(GameFixture, a_save_past_level_1_from_before_the_loop_starts_its_airport_fresh_and_keeps_the_old_keys_aside) {
  writePrefs(data, {{"Level", 4}, {"Coin", 5000}, {"ori0", 0}, {"cus0", 0}, {"checker0", 2}, {"HapticsOn", 0}, {"SoundOn", 0}});
  start();
  steps(2);
  EXPECT_EQ(M_Level::Level(), 4);
  EXPECT_EQ(M_Main::main->level->Instance()->name(), "Level2");  // level 4 is Seaside again
  EXPECT_EQ(M_Coin::Coin(), 1000);
  auto& prefs = world->prefs();
  EXPECT_EQ(prefs.getInt("ori0", -1), 40);
  EXPECT_EQ(prefs.getInt("checker0", -1), 0);
  EXPECT_EQ(prefs.getInt("HapticsOn", -1), 0);
  EXPECT_EQ(prefs.getInt("SoundOn", -1), 0);
  EXPECT_EQ(prefs.getString("LevelTemplate"), "Level2");
  const fs::path aside = data / "saves" / "set-aside" / "prefs-Level1-at-level4.json";
  ASSERT_TRUE(fs::exists(aside));
  const auto kept = nlohmann::json::parse(std::ifstream(aside));
  EXPECT_EQ(kept["keys"]["Coin"], 5000);
  EXPECT_EQ(kept["keys"]["checker0"], 2);
  EXPECT_TRUE(logHas("prefs-Level1-at-level4.json"));

  // From now on the save is the new airport's own.
  M_Coin::GetCoin(-300);
  start();
  steps(2);
  EXPECT_EQ(M_Coin::Coin(), 700);
  EXPECT_EQ(world->prefs().getInt("ori0", -1), 40);
  EXPECT_EQ(fs::directory_iterator(data / "saves" / "set-aside")->path(), aside);
}

// GO with a next template that is missing or fails its checks: the player stays where they
// are, told why, and nothing is wiped.
TEST_F(GameFixture, go_without_a_usable_next_airport_leaves_the_player_and_the_save_as_they_are) {
  struct Case {
    const char* what;
    std::string level2;  // the Level2.json written; empty: none
  } cases[] = {
      {"missing", ""},
      {"broken", R"({"objects": [{"name": "Level2", "components": [{"type": "LevelRules", "flyNum": 0}]}]})"},
      {"not a level", R"({"objects": [{"name": "Level2", "components": [{"type": "NoSuchKind"}]}]})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::ScratchFolder res;
    fs::copy(fs::path(AIRPORT_SOURCE_DIR) / "resources", res.path(), fs::copy_options::recursive);
    fs::remove(res.path() / "templates" / "Level2.json");
    if (!c.level2.empty()) std::ofstream(res.path() / "templates" / "Level2.json") << c.level2;
    resources = res.path();
    world.reset();
    fs::remove_all(data);
    startBuilt(true);
    steps(1);
    M_Coin::GetCoin(3000);
    world->prefs().flush();
    const auto before = savedInts(*world);
    engine::GameObject* level = M_Main::main->level->Instance();
    NextAirportPanel* panel = NextAirportPanel::instance;
    level->find("Airport/Next/Built/Go/Button")->getComponent<engine::Button>()->click();
    steps(1);
    ASSERT_TRUE(panel->IsOpen());
    EXPECT_FALSE(panel->go->interactable);
    EXPECT_EQ(panel->message->text, "The next airport cannot be loaded");
    EXPECT_FALSE(M_Main::main->level->GoNextAirport());
    steps(2);
    EXPECT_TRUE(logHas("cannot go on to level 2"));
    EXPECT_EQ(M_Level::Level(), 1);
    EXPECT_EQ(M_Main::main->level->Instance(), level);
    EXPECT_TRUE(level->activeSelf());
    const auto after = savedInts(*world);
    for (const char* key : {"Coin", "ori0", "next0", "checker0", "HapticsOn"}) EXPECT_EQ(after.value(key, -1), before.value(key, -1)) << key;
    EXPECT_GE(after.size(), before.size());
    world.reset();
    app::resetGameStatics();
  }
}

}  // namespace

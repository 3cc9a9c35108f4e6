#include "upgrades/level_up_ui.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <climits>

#include "core/extend.h"
#include "core/level_up_manager.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "flights/airport_control.h"
#include "logistics/conveyor.h"
#include "logistics/player_hand.h"
#include "passengers/checked_trigger.h"
#include "player/player_move.h"
#include "player/ui_control.h"
#include "support/fn_input.h"
#include "support/game_fixture.h"
#include "support/layout_check.h"
#include "tools/setting_control.h"
#include "upgrades/level_up_trigger.h"

using namespace game;
using testing_support::FnInput;
using testing_support::GameFixture;
using testing_support::readBytes;

namespace {

constexpr int kFrames = 60;  // a second

class ShopFixture : public GameFixture {
 protected:
  void begin() {
    startBuilt(true, &input);
    steps(1);
  }
  LevelUpUI& ui() { return *LevelUpUI::instance; }
  void setCoins(int coins) { world->prefs().setInt("Coin", coins); }
  engine::Button& button(LevelUpName kind) { return *ui().ButtonOf(kind); }
  engine::GameObject& child(LevelUpName kind, int i) { return *button(kind).gameObject().child(static_cast<std::size_t>(i)); }
  std::string levelText(LevelUpName kind) { return child(kind, 3).getComponent<engine::Text>()->text; }
  std::string priceText(LevelUpName kind) { return child(kind, 2).getComponent<engine::Text>()->text; }
  bool marker(LevelUpName kind) { return child(kind, 4).activeSelf(); }
  // Opens the shop that sells a kind in a wing, and clicks its card.
  void show(int wing, LevelUpName kind) { ui().Show(wing, static_cast<int>(LevelUpKindOf(kind).shop)); }
  void buy(LevelUpName kind) { ui().LevelUpBtnOnClick(static_cast<int>(LevelUpKindOf(kind).shop), LevelUpKindOf(kind).card); }
  engine::GameObject& panel(int i) { return *ui().gameObject().child(static_cast<std::size_t>(i)); }
  engine::GameObject& shop(const char* name) { return *world->find(std::string("Level1/Airport/Wing0/Shops/") + name); }
  engine::GameObject& player() { return PlayerMove::playerMove->gameObject(); }
  // Puts the player somewhere and lets the physics see it.
  void walkTo(glm::vec3 p) {
    player().setPosition(p);
    steps(2);
  }
  int logCount(const std::string& line) const {
    int n = 0;
    for (const auto& l : world->log().lines()) n += l == line;
    return n;
  }

  FnInput input;
};

}  // namespace

TEST_F(ShopFixture, buttons_show_the_next_level_its_price_and_whether_the_balance_reaches_it) {
  begin();
  const struct {
    int level;
    int coins;
    const char* levelLabel;
    const char* price;
    bool pressable;
  } cases[] = {
      {0, 299, "Level1", "300", false},
      {0, 300, "Level1", "300", true},  // exactly the price
      {1, 500, "Level2", "500", true},
      {2, 699, "Level3", "700", false},
      {3, 100000, "Max", " ", false},
  };
  for (const auto& c : cases) {
    LevelUpManager::SetLevel(LevelUpName::oilSpeed, 0, c.level);
    setCoins(c.coins);
    ui().Show(0, 0);
    SCOPED_TRACE(c.levelLabel + std::string(" with ") + std::to_string(c.coins));
    EXPECT_EQ(levelText(LevelUpName::oilSpeed), c.levelLabel);
    EXPECT_EQ(priceText(LevelUpName::oilSpeed), c.price);
    EXPECT_EQ(child(LevelUpName::oilSpeed, 2).activeSelf(), c.level < 3);
    EXPECT_EQ(button(LevelUpName::oilSpeed).interactable, c.pressable);
    EXPECT_EQ(marker(LevelUpName::oilSpeed), c.pressable);
  }
}

TEST_F(ShopFixture, a_first_purchase_pays_raises_the_level_and_rechecks_every_button) {
  begin();
  ASSERT_EQ(M_Coin::Coin(), 1000);
  ui().Show(0, 0);
  EXPECT_TRUE(button(LevelUpName::planeSpeed).interactable);
  buy(LevelUpName::planeSpeed);  // 500
  EXPECT_EQ(M_Coin::Coin(), 500);
  EXPECT_EQ(UI_Manager::CoinTarget(), 500) << "the label counts down to it";
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::planeSpeed, 0), 1);
  EXPECT_EQ(world->prefs().getInt("planeSpeed0"), 1);
  EXPECT_EQ(levelText(LevelUpName::planeSpeed), "Level2");
  EXPECT_EQ(priceText(LevelUpName::planeSpeed), "700");
  EXPECT_FALSE(button(LevelUpName::planeSpeed).interactable);  // 700 is out of reach now
  EXPECT_TRUE(button(LevelUpName::oilSpeed).interactable);   // 300 still is
  EXPECT_TRUE(panel(0).activeSelf());    // the panel stays open
  EXPECT_EQ(logCount("0 2 0"), 1);
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes0"), 1);
  buy(LevelUpName::oilSpeed);
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes0"), 2);
  EXPECT_EQ(M_Coin::Coin(), 200);
}

TEST_F(ShopFixture, the_count_of_purchases_stops_at_the_int_limit) {
  begin();
  world->prefs().setInt("LevelUpTimes0", INT_MAX);
  ui().Show(0, 0);
  buy(LevelUpName::oilSpeed);
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes0"), INT_MAX);
}

TEST_F(ShopFixture, carry_capacity_is_one_level_for_the_whole_airport) {
  begin();
  setCoins(5000);
  ui().Show(1, 1);
  ASSERT_EQ(world->prefs().getInt("LevelUpTimes1", -1), 0);  // written by wing 1's shop hint
  ASSERT_EQ(PlayerHand::MaxItmeNum(), 2);
  buy(LevelUpName::capacity);
  EXPECT_EQ(PlayerHand::MaxItmeNum(), 3);  // the player carries one more at once
  EXPECT_EQ(logCount("1 通用搬运上限4 0"), 1);
  // The purchase count: created with 0 and flushed at the first purchase, then counted.
  EXPECT_EQ(nlohmann::json::parse(readBytes(data / "prefs.json"))["ints"]["LevelUpTimes1"], 0);
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes1"), 1);
  EXPECT_EQ(M_Coin::Coin(), 4200);
  EXPECT_EQ(world->prefs().getInt("capacity0"), 1);
  EXPECT_EQ(world->prefs().getInt("capacity1"), 0);
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes0"), 0);
  for (int wing : {0, 1, 2}) {
    ui().Show(wing, 1);
    EXPECT_EQ(ui().classLevel[static_cast<std::size_t>(LevelUpName::capacity)], 1) << wing;
    EXPECT_EQ(levelText(LevelUpName::capacity), "Level2") << wing;
    EXPECT_EQ(priceText(LevelUpName::capacity), "1800") << wing;
  }
  // Wing 2's own kinds are its own: its clerk is still at its first price there.
  EXPECT_EQ(priceText(LevelUpName::checker), "2600");
}

namespace {

// The component of kind T that serves a wing, found by its classNum wherever the level puts it.
template <class T>
T* ofWing(engine::GameObject& o, int wing) {
  if (auto* c = o.getComponent<T>(); c && c->classNum == wing) return c;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (auto* c = ofWing<T>(*o.child(i), wing)) return c;
  return nullptr;
}

}  // namespace

// What the price tables do: buying a kind in a wing charges the price its button shows, the next
// price of that wing's table, and what the kind raises changes at once.
TEST_F(ShopFixture, each_purchase_charges_its_wings_next_price_and_takes_effect_at_once) {
  begin();
  engine::GameObject& level = *M_Main::main->level->Instance();
  const struct {
    LevelUpName kind;
    int wing;
    std::function<float()> effect;  // what the kind raises (or, for times, lowers)
    float after;
  } cases[] = {
      {LevelUpName::oilSpeed, 1, [&] { return float(ofWing<Conveyor>(level, 1)->CheckMaxInterval()); }, 170.0f},
      {LevelUpName::oilCapacity, 2, [&] { return float(ofWing<Conveyor>(level, 2)->MaxCount()); }, float(Conveyor::MaxCountAt(1))},
      {LevelUpName::planeSpeed, 0, [&] { return ofWing<AirportControl>(level, 0)->BackTime(); }, 19.8f},
      {LevelUpName::checker, 1, [&] { return float(ofWing<CheckedTrigger>(level, 1)->gameObject().child(3)->activeSelf()); }, 1.0f},
      {LevelUpName::capacity, 2, [] { return float(PlayerHand::MaxItmeNum()); }, 3.0f},
      {LevelUpName::carrier, 0, [&] { return float(ofWing<Conveyor>(level, 0)->Site()->child(4)->child(0)->activeSelf()); }, 1.0f},  // hired
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(LevelUpNameText(c.kind)) + " in wing " + std::to_string(c.wing));
    setCoins(100000);
    show(c.wing, c.kind);
    const int shown = std::stoi(priceText(c.kind));
    const std::vector<int>& prices = *LevelUpManager::Prices(c.kind, c.wing);
    EXPECT_EQ(shown, prices[0]);
    const float before = c.effect();
    buy(c.kind);
    steps(1);  // consumers that act on the level do so in their next frame
    EXPECT_EQ(M_Coin::Coin(), 100000 - shown);
    EXPECT_EQ(priceText(c.kind), std::to_string(prices[1]));
    EXPECT_NE(c.effect(), before);
    EXPECT_FLOAT_EQ(c.effect(), c.after);
  }
}

TEST_F(ShopFixture, a_purchase_the_balance_or_the_level_no_longer_allows_charges_and_counts_nothing) {
  begin();
  // Clicked before the panel ever refreshed: no levels known at all.
  buy(LevelUpName::oilSpeed);
  EXPECT_EQ(M_Coin::Coin(), 1000);
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes0"), 0);

  ui().Show(0, 0);
  ASSERT_TRUE(button(LevelUpName::planeSpeed).interactable);
  M_Coin::GetCoin(-600);  // an unlock zone took coins; the panel has not refreshed yet
  ASSERT_TRUE(button(LevelUpName::planeSpeed).interactable);
  buy(LevelUpName::planeSpeed);
  EXPECT_EQ(M_Coin::Coin(), 400);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::planeSpeed, 0), 0);
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes0"), 0);
  EXPECT_EQ(logCount("0 2 0"), 0);
  EXPECT_FALSE(button(LevelUpName::planeSpeed).interactable);  // and the panel shows the truth again

  // A level that went up since the refresh is not bought at the old price.
  setCoins(5000);
  ui().OnUIRefresh();
  Extend::ChangeValue(LevelUpManager::allLevel, 0, 0, 3);
  buy(LevelUpName::oilSpeed);
  EXPECT_EQ(M_Coin::Coin(), 5000);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::oilSpeed, 0), 3);
  EXPECT_EQ(levelText(LevelUpName::oilSpeed), "Max");
}

TEST_F(ShopFixture, the_open_panel_follows_the_balance_without_changing_prices) {
  begin();
  setCoins(250);
  ui().Show(0, 0);
  EXPECT_FALSE(button(LevelUpName::oilSpeed).interactable);
  M_Coin::GetCoin(50);  // a money pile paid out
  steps(1);
  EXPECT_TRUE(button(LevelUpName::oilSpeed).interactable);
  EXPECT_TRUE(marker(LevelUpName::oilSpeed));
  EXPECT_EQ(priceText(LevelUpName::oilSpeed), "300");
  ui().CloseUI();
  M_Coin::GetCoin(-200);
  steps(1);
  EXPECT_TRUE(button(LevelUpName::oilSpeed).interactable);  // a closed panel is left alone until it opens again
}

TEST_F(ShopFixture, stepping_on_a_pad_opens_its_shop_and_leaving_closes_it) {
  begin();
  engine::GameObject& pad = *shop("Manager").child(0);
  walkTo(shop("Manager").position());
  EXPECT_TRUE(ui().IsOpen());
  EXPECT_EQ(ui().ClassNum(), 0);
  EXPECT_TRUE(panel(0).activeSelf());
  EXPECT_FALSE(panel(1).activeSelf());
  steps(kFrames / 2);
  EXPECT_NEAR(pad.localScale().x, 1.2f, 1e-4f);
  EXPECT_EQ(panel(0).localPosition(), glm::vec3(0.0f));  // slid into place

  world->find("HUD/Canvas/Joystick")->setActive(false);
  walkTo({0, 0, 5});
  EXPECT_FALSE(ui().IsOpen());
  EXPECT_TRUE(world->find("HUD/Canvas/Joystick")->activeSelf());  // moveControlRoot comes back
  steps(kFrames / 2);
  EXPECT_FALSE(panel(0).activeSelf());  // slid out and off
  EXPECT_NEAR(pad.localScale().x, 1.0f, 1e-4f);

  walkTo(shop("HR").position());
  EXPECT_TRUE(panel(1).activeSelf());
  EXPECT_FALSE(panel(0).activeSelf());
  // A zone switched off under the player reports no leave; its panel closes all the same.
  shop("HR").setActive(false);
  steps(1);
  EXPECT_FALSE(ui().IsOpen());
}

TEST_F(ShopFixture, walking_onto_a_neighbouring_pad_keeps_its_panel_open) {
  begin();
  // A second shop right beside the Manager pad (its zone is 2.4 wide).
  engine::GameObject& hr = shop("HR");
  const glm::vec3 a = shop("Manager").position();
  world->clone(hr, a + glm::vec3(2.3f, 0, 0), hr.rotation(), hr.parent());
  walkTo(a);
  walkTo(a + glm::vec3(1.15f, 0, 0));  // on both: the neighbour opens its panel
  EXPECT_TRUE(panel(1).activeSelf());
  walkTo(a + glm::vec3(2.3f, 0, 0));  // off the first pad
  EXPECT_TRUE(ui().IsOpen());
  steps(kFrames);
  EXPECT_TRUE(panel(1).activeSelf());
  EXPECT_FALSE(panel(0).activeSelf());
  walkTo({0, 0, 5});
  EXPECT_FALSE(ui().IsOpen());
}

TEST_F(ShopFixture, a_tap_on_a_button_buys_and_the_joystick_still_works_while_the_panel_is_open) {
  begin();
  walkTo(shop("Manager").position());
  steps(kFrames / 2);
  // Screen 1080x1920: the panel's middle button (fuel stock) sits at (540, 525).
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    if (frame - base == 1) out.press({540, 525});
    if (frame - base == 2) out.release({540, 525});
    if (frame - base == 4) out.press({540, 1500});
    if (frame - base >= 5) out.move({540, 1300});
  };
  steps(2);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::oilCapacity, 0), 1);
  EXPECT_EQ(M_Coin::Coin(), 700);
  steps(20);
  EXPECT_FALSE(UI_Manager::InUI);
  EXPECT_TRUE(PlayerMove::playerMove->Moving());
}

TEST_F(ShopFixture, a_press_on_the_panel_between_its_buttons_belongs_to_the_panel) {
  begin();
  walkTo(shop("Manager").position());
  steps(kFrames / 2);
  const glm::vec3 at = player().position();
  // The title bar, and the gap between two cards: the stick stays away, the player stays on the pad.
  for (const glm::vec2 p : {glm::vec2(540, 230), glm::vec2(376, 525)}) {
    SCOPED_TRACE(p.x);
    const int base = static_cast<int>(world->frameCount());
    input.fn = [=](int frame, engine::InputFrame& out) {
      if (frame - base == 1) out.press(p);
      if (frame - base >= 2) out.move(p + glm::vec2(0, 300));
    };
    steps(20);
    EXPECT_TRUE(UI_Manager::InUI);
    EXPECT_FALSE(PlayerMove::playerMove->Moving());
    EXPECT_EQ(player().position(), at);
    EXPECT_TRUE(ui().IsOpen());
    input.fn = [=](int, engine::InputFrame& out) { out.release(p); };
    steps(1);
    input.fn = nullptr;
  }
}

TEST_F(ShopFixture, a_tap_on_the_settings_panel_over_the_shop_buys_nothing_beneath_it) {
  begin();
  walkTo(shop("Manager").position());
  steps(kFrames / 2);
  engine::GameObject& settings = *world->find("HUD/Canvas/SetPanel");
  world->find("HUD/Canvas/SetBtn")->getComponent<SettingControl>()->OpenSet();
  // The "Sound" label lies over the fuel stock card.
  const glm::vec2 label(420, 590);
  const int base = static_cast<int>(world->frameCount());
  input.fn = [=](int frame, engine::InputFrame& out) {
    if (frame - base == 1) out.press(label);
    if (frame - base == 2) out.release(label);
  };
  steps(3);
  EXPECT_EQ(M_Coin::Coin(), 1000);
  EXPECT_EQ(LevelUpManager::Level(LevelUpName::oilCapacity, 0), 0);
  EXPECT_TRUE(settings.activeSelf());  // a tap on the panel is a tap on the UI
}

TEST_F(ShopFixture, zones_answer_only_the_player_root) {
  begin();
  engine::GameObject& other = world->createObject("Cart");
  other.addComponent<engine::SphereCollider>().radius = 0.4f;
  other.addComponent<engine::Body>().kinematic = true;
  other.setPosition(shop("HR").position());
  steps(2);
  EXPECT_FALSE(ui().IsOpen());
  EXPECT_NEAR(shop("HR").child(0)->localScale().x, 1.0f, 1e-6f);
}

namespace {

// A shop panel with three buttons per panel; `broken` names the part to leave out.
std::string panelJson(const std::string& broken) {
  auto buttons = [&](const std::string& panel, int count) {
    std::string s;
    for (int j = 0; j < count; ++j) {
      const bool bare = broken == "button children" && panel == "M" && j == 1;
      s += std::string(j ? ", " : "") + R"({"name": "B)" + std::to_string(j) +
           R"(", "components": [{"type": "Button"}], "children": [{"name": "Icon"}, {"name": "Title"}, )" +
           (bare ? R"({"name": "Price"}, {"name": "Level"}, {"name": "Mark"}]})"
                 : R"({"name": "Price", "components": [{"type": "Text"}]}, {"name": "Level", "components": [{"type": "Text"}]}, {"name": "Mark"}]})");
    }
    return s;
  };
  auto list = [](const std::string& panel, int count) {
    std::string s = "[";
    for (int j = 0; j < count; ++j) s += std::string(j ? ", " : "") + "\"Shop/" + panel + "/B" + std::to_string(j) + "\"";
    return s + "]";
  };
  const int hrCount = broken == "two HR buttons" ? 2 : 3;
  return R"({"objects": [{"name": "Joy"}, {"name": "Shop", "components": [{"type": "LevelUpUI", "moveControlRoot": )" +
         std::string(broken == "moveControlRoot" ? "null" : "\"Joy\"") + R"(, "managerBtns": )" + list("M", 3) +
         R"(, "hrBtns": )" + list(broken == "HR buttons in the Manager panel" ? "M" : "H", hrCount) +
         R"(}], "children": [{"name": "M", "children": [)" + buttons("M", 3) + R"(]}, {"name": "H", "children": [)" +
         buttons("H", hrCount) + "]}]}]}";
}

std::string zoneJson(int classNum = 1, bool pad = true, bool trigger = true) {
  return R"({"objects": [{"name": "Zone", "components": [{"type": "LevelUpTrigger", "type_": "HR", "classNum": )" +
         std::to_string(classNum) + R"(}, {"type": "BoxCollider", "isTrigger": )" + (trigger ? "true" : "false") + "}]" +
         (pad ? R"(, "children": [{"name": "Pad"}])" : "") + "}]}";
}

}  // namespace

TEST(ShopChecks, the_level_checker_finds_what_the_shop_panel_and_zones_rely_on) {
  const struct {
    const char* what;
    std::string json;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"a sound panel", panelJson(""), ""},
      {"no moveControlRoot", panelJson("moveControlRoot"), "LevelUpUI.moveControlRoot: must be set"},
      {"a panel with two HR buttons", panelJson("two HR buttons"), "LevelUpUI.hrBtns: needs exactly 3 buttons, got 2"},
      {"a button without labels", panelJson("button children"), "managerBtns[1]: child 2 (\"Shop/M/B1/Price\") needs a Text"},
      {"buttons in the wrong panel", panelJson("HR buttons in the Manager panel"), "must lie under panel child 1"},
      {"a sound zone", zoneJson(), ""},
      {"a zone without its pad", zoneJson(1, false), "Zone: LevelUpTrigger: needs its visible pad at child 0"},
      {"a zone of wing 5", zoneJson(5), "LevelUpTrigger.classNum: must be a class index from 0 to 2"},
      {"a zone that is no trigger", zoneJson(1, true, false), "needs a trigger collider"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::expectLevelProblem(c.json, c.expected);
  }
}

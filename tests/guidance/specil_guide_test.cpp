/*
 * Checks which of a wing's two hints is shown as its count of upgrade purchases grows: the shop's
 * below two, the planes' from two on. The count lives in the saved preferences, so one test raises
 * it by buying in the shipped level and restarts to see that it lasts, while another writes it
 * directly. The last test gives small level descriptions to the level checker and expects the
 * matching complaint.
 */
#include "guidance/specil_guide.h"

#include <gtest/gtest.h>

#include "core/m_coin.h"
#include "support/game_fixture.h"
#include "support/layout_check.h"
#include "upgrades/level_up_ui.h"

using namespace game;
using testing_support::GameFixture;

namespace {

// The object that is switched on and off sits two levels below the one with the component, so
// hiding it leaves the component running.
engine::GameObject& shopHint(engine::World& w) {
  return *w.find("Level1/Airport/Wing0/Shops/Manager/Hint")->child(0)->child(0);
}

engine::GameObject& flightHint(engine::World& w) {
  return *w.find("Level1/Airport/Wing0/Planes/StandSlots/Slot0/Hint")->child(0)->child(0);
}

}  // namespace

TEST_F(GameFixture, the_shop_hint_gives_way_to_the_planes_hint_at_the_wings_second_purchase_for_good) {
  startBuilt();
  steps(1);
  // The wing's count is written with 0 when the hint is created, as its shop is built.
  EXPECT_TRUE(world->prefs().hasKey("LevelUpTimes0"));
  // The default of -1 tells a stored 0 from a missing value.
  EXPECT_EQ(world->prefs().getInt("LevelUpTimes0", -1), 0);
  EXPECT_EQ(world->find("Level1/Airport/Wing0/Shops/Manager/Hint")->getComponent<SpecilGuide>()->classNum, 0);
  EXPECT_TRUE(shopHint(*world).activeSelf());
  EXPECT_FALSE(flightHint(*world).activeSelf());
  LevelUpUI::instance->Show(0, 0);
  // Buying through the upgrade screen's click handler makes the game itself raise the count, here
  // from 0 to 1, which is still below the limit.
  LevelUpUI::instance->LevelUpBtnOnClick(0, 0);
  steps(1);
  EXPECT_TRUE(shopHint(*world).activeSelf());  // one purchase
  EXPECT_FALSE(flightHint(*world).activeSelf());
  LevelUpUI::instance->LevelUpBtnOnClick(0, 1);
  steps(1);
  EXPECT_FALSE(shopHint(*world).activeSelf());  // two
  EXPECT_TRUE(flightHint(*world).activeSelf());
  // Starts the level again on the same saved data; the count of two must be read back, or the shop
  // hint would return.
  start();
  steps(1);  // the zones rebuild the shop and the planes
  EXPECT_FALSE(shopHint(*world).activeSelf());
  EXPECT_TRUE(flightHint(*world).activeSelf());
}

TEST(SpecilGuide, a_hint_away_from_the_shops_shows_from_the_wings_second_purchase_on) {
  engine::World w;
  auto& guide = w.createObject("Guide");
  // Nesting the two calls puts the hint at child 0 of child 0, where the component looks for it.
  auto& hint = w.createObject("Hint", &w.createObject("Bob", &guide));
  guide.addComponent<SpecilGuide>();  // manager false
  // One and two lie on either side of the limit, and five shows that the hint stays on beyond it.
  for (const auto& [count, shown] : std::vector<std::pair<int, bool>>{{0, false}, {1, false}, {2, true}, {5, true}}) {
    // The component reads the count again while the world steps, so a changed value shows after a
    // single step.
    w.prefs().setInt("LevelUpTimes0", count);
    w.step();
    EXPECT_EQ(hint.activeSelf(), shown) << count;
  }
}

// A shop hint needs a shop trigger on its parent, a flight-control hint needs a flight control
// three levels up, and the hint object must exist below the component. The first case meets its
// rules and must raise no complaint; each of the others breaks one.
TEST(SpecilGuideChecks, the_level_checker_finds_a_hint_without_its_class_or_its_hint_object) {
  const struct {
    const char* what;
    const char* json;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"a shop hint on a shop zone",
       R"({"objects": [{"name": "Shop", "components": [{"type": "LevelUpTrigger", "type_": "Manager", "classNum": 0},
           {"type": "BoxCollider", "isTrigger": true}], "children": [{"name": "Pad"},
           {"name": "Hint", "components": [{"type": "SpecilGuide", "manager": true}], "children": [{"name": "Bob", "children": [{"name": "Arrow"}]}]}]}]})",
       ""},
      {"a shop hint away from any shop",
       R"({"objects": [{"name": "Hint", "components": [{"type": "SpecilGuide", "manager": true}], "children": [{"name": "Bob", "children": [{"name": "Arrow"}]}]}]})",
       "SpecilGuide.manager: a shop hint needs a LevelUpTrigger on its parent"},
      {"a flight-control hint with no flight control",
       R"({"objects": [{"name": "A", "children": [{"name": "B", "children": [{"name": "C", "children": [
           {"name": "Hint", "components": [{"type": "SpecilGuide"}], "children": [{"name": "Bob", "children": [{"name": "Arrow"}]}]}]}]}]}]})",
       "needs an AirportControl three levels up"},
      {"no hint object",
       R"({"objects": [{"name": "Shop", "components": [{"type": "LevelUpTrigger", "type_": "Manager", "classNum": 0},
           {"type": "BoxCollider", "isTrigger": true}], "children": [{"name": "Pad"},
           {"name": "Hint", "components": [{"type": "SpecilGuide", "manager": true}], "children": [{"name": "Bob"}]}]}]})",
       "Shop/Hint: SpecilGuide: needs its hint object at child 0 of child 0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::expectLevelProblem(c.json, c.expected);
  }
}

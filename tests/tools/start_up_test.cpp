// The analytics start-up and the start-up switches.
#include <gtest/gtest.h>

#include "core/m_level.h"
#include "support/game_fixture.h"
#include "tools/awake_another.h"
#include "tools/ga_initializer.h"

using namespace game;
using testing_support::GameFixture;
using Kind = engine::Analytics::Record::Kind;

namespace {

// Keeps the order of the records, so comparing the whole list also catches an extra or repeated
// one.
std::vector<Kind> kinds(engine::World& w) {
  std::vector<Kind> out;
  for (const auto& r : w.analytics().records()) out.push_back(r.kind);
  return out;
}

}  // namespace

TEST_F(GameFixture, analytics_tags_a_new_player_once_until_the_store_is_wiped) {
  start();
  steps(1);
  EXPECT_EQ(kinds(*world), (std::vector<Kind>{Kind::Initialize, Kind::CustomDimension1}));
  EXPECT_EQ(world->analytics().records()[1].value, "new_user_tag");
  EXPECT_EQ(world->prefs().getInt(GAInitializer::FirstInitGAPrefKey), 1);
  EXPECT_TRUE(logHas("analytics: custom dimension 1 = new_user_tag"));

  // The same data folder is used again and start() flushes the preferences first, so the saved
  // flag is found and only the initialisation is recorded.
  start();
  steps(1);
  EXPECT_EQ(kinds(*world), std::vector<Kind>{Kind::Initialize});

  M_Level::NextLevel();  // wipes every saved preference but the level
  start();
  steps(1);
  EXPECT_EQ(kinds(*world), (std::vector<Kind>{Kind::Initialize, Kind::CustomDimension1}));
}

TEST(StartUpSwitches, switch_their_object_on_or_off_when_created) {
  engine::World w;
  auto& on = w.createObject("On");
  on.setActiveFlag(false);
  auto& off = w.createObject("Off");
  auto& holder = w.createObject("Holder");
  // The holder is switched off before it gets its components, which holds back their creation
  // until setActive(true) below. Both targets start in the opposite state to the one expected, so
  // each change is visible, and it happens inside that call without stepping the world.
  holder.setActiveFlag(false);
  holder.addComponent<AwakeAnother>().another = &on;
  holder.addComponent<AwakeUnActiveAnother>().another = &off;
  EXPECT_FALSE(on.activeSelf());  // nothing happens before the holder's creation
  EXPECT_TRUE(off.activeSelf());
  holder.setActive(true);
  EXPECT_TRUE(on.activeSelf());
  EXPECT_FALSE(off.activeSelf());
}

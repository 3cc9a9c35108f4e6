#include "app/autoplay.h"

#include <gtest/gtest.h>

#include "app/game_start.h"
#include "app/modules.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "player/player_move.h"
#include "support/scratch_folder.h"
#include "support/zones.h"
#include "support/bot_game.h"

namespace {

using test_support::ZoneLayout;

// A chain of three pads a few steps apart, built after the bot started watching: the bot must
// find them, walk to each, stand still on it until it is paid, and keep books that balance to
// the coin.
TEST(Autoplay, walks_to_each_pad_pays_it_and_keeps_books_that_balance) {
  test_support::ScratchFolder scratch;
  app::Autoplay bot;
  std::string error;
  auto world = test_support::startWithBot(bot, scratch.path(), error, 50.0f);
  ASSERT_TRUE(world) << error;
  // The shipped level's own pads are put away: the bot is to follow this chain only.
  game::M_Main::main->level->Instance()->find("Airport/Wing0/Zones")->setActive(false);
  auto& group = world->createObject("Zones", game::M_Main::main->level->Instance());
  group.setActive(false);
  auto& a = test_support::buildZone(*world, group, {"A", game::BuildType::ori, 90, 30, true, true, {4, 0, 3}});
  auto& b = test_support::buildZone(*world, group, {"B", game::BuildType::cus, 91, 40, false, false, {-3, 0, 6}});
  auto& c = test_support::buildZone(*world, group, {"C", game::BuildType::plane, 92, 50, false, false, {0, 0, -4}});
  a.nextUnlock = {b};
  b.topNeed = {a};
  b.nextUnlock = {c};
  c.topNeed = {b};
  group.setActive(true);
  const glm::vec3 spawn = game::PlayerMove::playerMove->gameObject().position();
  for (int i = 0; i < 50 * 90 && !c.IsUnlock(); ++i) world->step();
  bot.finish();
  EXPECT_TRUE(c.IsUnlock());
  EXPECT_NE(game::PlayerMove::playerMove->gameObject().position(), spawn);
  const auto report = bot.report();
  EXPECT_TRUE(bot.balanced()) << report.dump(1);
  // The level's own piles and shops may have moved coins too; the pads took exactly their price.
  EXPECT_EQ(report["accounting"]["spent"]["unlock zones"], 120);
  long long expected = 1000;
  for (const auto& [source, coins] : report["accounting"]["earned"].items()) expected += coins.get<long long>();
  for (const auto& [sink, coins] : report["accounting"]["spent"].items()) expected -= coins.get<long long>();
  EXPECT_EQ(game::M_Coin::Coin(), expected);
  std::vector<std::string> unlocked;
  for (const auto& e : report["events"])
    if (e["event"] == "unlock") unlocked.push_back(e["zone"]);
  EXPECT_EQ(unlocked, (std::vector<std::string>{"ori90", "cus91", "plane92"}));
  EXPECT_NE(bot.chart().find("<polyline"), std::string::npos);
  world.reset();
  app::resetGameStatics();
}

// Coins that change outside the wallet's one door show up as an error, not as a balanced book.
TEST(Autoplay, a_balance_changed_behind_the_wallets_back_unbalances_the_books) {
  test_support::ScratchFolder scratch;
  app::Autoplay bot;
  std::string error;
  auto world = test_support::startWithBot(bot, scratch.path(), error);
  ASSERT_TRUE(world) << error;
  world->step();
  EXPECT_TRUE(bot.balanced());
  world->prefs().setInt("Coin", 5);
  world->step();
  bot.finish();
  EXPECT_FALSE(bot.balanced());
  EXPECT_NE(bot.report()["error"].get<std::string>().find("do not balance"), std::string::npos);
  world.reset();
  app::resetGameStatics();
}

}  // namespace

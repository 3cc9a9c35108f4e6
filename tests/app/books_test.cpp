// Coins move between the wallet, the money piles, the zones and the shops; a flush may come at
// the end of any frame, so after every frame of the bot's play the store must hold the whole.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "app/game_start.h"
#include "app/modules.h"
#include "support/books.h"
#include "support/scratch_folder.h"
#include "support/bot_game.h"
#include "core/m_coin.h"
#include "passengers/only_money_get.h"
#include "platform/object.h"

namespace {

TEST(Books, every_frame_of_play_leaves_the_store_holding_every_coin) {
  test_support::ScratchFolder scratch;
  const test_support::Books books(scratch / "books");
  ASSERT_TRUE(books.ready());
  app::Autoplay bot;
  std::string error;
  auto world = test_support::startWithBot(bot, scratch / "data", error, 50.0f);
  ASSERT_TRUE(world) << error;
  long long last = -1;
  // Six minutes: the first wing's piles are emptied many times over.
  for (int frame = 0; frame < 50 * 60 * 6; ++frame) {
    world->step();
    const auto whole = books.whole(test_support::savedInts(world->prefs()));
    if (!whole) continue;
    ASSERT_GE(*whole, last) << "frame " << frame << ": a flush now would lose " << last - *whole << " coins";
    last = *whole;
  }
  bot.finish();
  EXPECT_TRUE(bot.balanced()) << bot.report()["error"];
  EXPECT_GT(bot.report()["accounting"]["earned"].value("flights", 0), 0) << "the bot collected no pile";
  world.reset();
  app::resetGameStatics();
}

game::OnlyMoneyGet* firstPile(const engine::GameObject& o) {
  if (auto* pile = const_cast<engine::GameObject&>(o).getComponent<game::OnlyMoneyGet>()) return pile;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (auto* found = firstPile(*o.child(i))) return found;
  return nullptr;
}

// A piece landing on a pile in the frame another is taken off it leaves the count as it was;
// the books still owe the taken piece's coins to the pile, not to "other".
TEST(Books, a_piece_taken_in_the_frame_another_lands_is_booked_to_its_pile) {
  test_support::ScratchFolder scratch;
  app::Autoplay bot;
  std::string error;
  auto world = test_support::startWithBot(bot, scratch / "data", error);
  ASSERT_TRUE(world) << error;
  game::OnlyMoneyGet* pile = nullptr;
  for (std::size_t i = 0; i < world->rootCount() && !pile; ++i) pile = firstPile(*world->root(i));
  ASSERT_TRUE(pile);
  engine::GameObject& taken = world->createObject("Piece", &pile->gameObject());
  world->step();
  // What a pick-up does, with a payout's piece landing in the same frame.
  taken.setParent(nullptr);
  world->createObject("Piece", &pile->gameObject());
  world->step();
  game::M_Coin::GetCoin(pile->Pay());  // the piece reaches the player
  world->step();
  bot.finish();
  const auto earned = bot.report()["accounting"]["earned"];
  EXPECT_EQ(earned.value("other", 0), 0) << earned.dump();
  EXPECT_EQ(earned.value(pile->ct ? "check-in desks" : "flights", 0), pile->Pay()) << earned.dump();
  world.reset();
  app::resetGameStatics();
}

}  // namespace

// Coins move between the wallet, the money piles, the zones and the shops; a flush may come at
// the end of any frame, so after every frame of the bot's play the store must hold the whole.
#include <gtest/gtest.h>

#include "app/autoplay.h"
#include "app/game_start.h"
#include "app/modules.h"
#include "support/books.h"
#include "support/scratch_folder.h"
#include "support/bot_game.h"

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

}  // namespace

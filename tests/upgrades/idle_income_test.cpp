// Earnings while away against earnings at play: the bot plays stretches of Level1 (a fresh
// install, and from the saved states where wings 1 and 2 begin) and, every minute, what two hours
// away would pay with the helpers hired then must not be more than the bot earns in the ten
// minutes of play that follow. A break never pays more than playing on would.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_start.h"
#include "app/modules.h"
#include "core/m_coin.h"
#include "support/bot_game.h"
#include "support/saved_states.h"
#include "support/scratch_folder.h"
#include "upgrades/idle_earnings.h"

namespace {

using namespace game;

TEST(IdleIncome, two_hours_away_pay_at_most_ten_minutes_of_play_at_that_stage) {
  constexpr int kFps = 30;
  constexpr int kSampleMinutes = 5;   // minutes of each stretch whose offer is checked
  constexpr int kWindow = 10;         // minutes of play the offer is held against
  struct Stretch {
    const char* from;  // a saved state, or "" for a fresh install
  };
  int helped = 0;
  for (const Stretch s : {Stretch{""}, Stretch{"ori2"}, Stretch{"ori4"}}) {
    SCOPED_TRACE(*s.from ? s.from : "fresh install");
    test_support::ScratchFolder scratch;
    if (*s.from) {
      ASSERT_TRUE(test_support::startFromSavedState("Level1", s.from, scratch.path()));
    }
    app::Autoplay bot;
    std::string error;
    auto world = test_support::startWithBot(bot, scratch.path(), error, static_cast<float>(kFps));
    ASSERT_TRUE(world) << error;
    const IdleEarnings& idle = *world->find("HUD/Canvas/WelcomeBack")->getComponent<IdleEarnings>();
    long long earned = 0;  // every coin that came in, whatever went out
    std::function<void(int)> booked = static_cast<const std::function<void(int)>&>(M_Coin::listener);
    M_Coin::listener = [&earned, booked](int num) {
      if (num > 0) earned += num;
      if (booked) booked(num);
    };
    std::vector<int> offers;       // two hours away, at the start of each minute
    std::vector<long long> total;  // coins earned by then
    for (int m = 0; m < kSampleMinutes + kWindow; ++m) {
      offers.push_back(idle.Earned(IdleEarnings::kMaxAway));
      total.push_back(earned);
      for (int f = 0; f < 60 * kFps; ++f) world->step();
    }
    total.push_back(earned);
    for (int m = 0; m < kSampleMinutes; ++m) {
      const long long play = total[static_cast<std::size_t>(m + kWindow)] - total[static_cast<std::size_t>(m)];
      helped += offers[static_cast<std::size_t>(m)] > 0;
      EXPECT_LE(offers[static_cast<std::size_t>(m)], play) << "minute " << m << " of the stretch";
      // And worth coming back for: at least a twentieth of it.
      if (offers[static_cast<std::size_t>(m)] > 0) {
        EXPECT_GE(offers[static_cast<std::size_t>(m)] * 20, play) << "minute " << m;
      }
    }
    M_Coin::listener = nullptr;
    world.reset();
    app::resetGameStatics();
  }
  EXPECT_GT(helped, 5) << "the stretches should have hired helpers to pay while away";
}

}  // namespace

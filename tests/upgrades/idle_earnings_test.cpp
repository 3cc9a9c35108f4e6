#include "upgrades/idle_earnings.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <nlohmann/json.hpp>

#include "core/level_up_manager.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/ui_feedback.h"
#include "core/ui_manager.h"
#include "platform/ui.h"
#include "support/game_fixture.h"
#include "upgrades/idle_rates.h"

using namespace game;
using testing_support::GameFixture;

namespace {

namespace fs = std::filesystem;

constexpr std::int64_t kNow = 1'800'000'000;  // a wall-clock time in 2027
constexpr std::int64_t kYear = 365LL * 24 * 3600;

class IdleFixture : public GameFixture {
 protected:
  IdleEarnings& idle() { return *world->find("HUD/Canvas/WelcomeBack")->getComponent<IdleEarnings>(); }
  bool panelShown() { return world->find("HUD/Canvas/WelcomeBack/Panel")->activeSelf(); }
  // Starts at wall-clock time `at`, like launching the app then.
  void startAt(std::int64_t at) {
    // Set ahead of start() so that the launch itself already sees this time.
    wallClock = at;
    start();
  }
  // Hires wing 0's clerk (level 2) and wing 1's worker (level 1), then closes the game at kNow.
  void hireAndLeave() {
    startAt(kNow);
    // Levels count from 1 while the rate rows count from 0, so these two hires earn
    // clerkPerMinute[0][1] + workerPerMinute[1][0] from the next start on.
    world->prefs().setInt("checker0", 2);
    world->prefs().setInt("carrier1", 1);
  }
  // Reads the saved file rather than the running game's prefs, so it sees only what has been
  // flushed.
  int coinsOnDisk(const fs::path& folder) {
    std::ifstream in(folder / "prefs.json");
    return nlohmann::json::parse(in)["ints"]["Coin"];
  }
};

}  // namespace

TEST_F(IdleFixture, the_rate_table_comes_from_level_data_and_two_hours_away_is_the_most_it_pays) {
  startAt(kNow);
  // The loaded level's own rates: each airport has its own.
  const auto* rates = M_Main::main->level->Instance()->getComponentInChildren<IdleRates>();
  ASSERT_NE(rates, nullptr);
  EXPECT_EQ(idle().clerkPerMinute, rates->clerkPerMinute);
  EXPECT_EQ(idle().workerPerMinute, rates->workerPerMinute);
  ASSERT_EQ(idle().clerkPerMinute.size(), 3u);
  ASSERT_EQ(idle().workerPerMinute.size(), 3u);

  const auto& c = idle().clerkPerMinute;
  const auto& w = idle().workerPerMinute;
  EXPECT_EQ(idle().RatePerMinute(0, 0, 0), 0);  // no helper, no earnings
  EXPECT_EQ(idle().RatePerMinute(1, 3, 0), c[1][2]);
  EXPECT_EQ(idle().RatePerMinute(2, 1, 2), c[2][0] + w[2][1]);
  EXPECT_EQ(idle().RatePerMinute(5, 1, 1), 0);  // no such wing
  EXPECT_EQ(idle().Earned(3600), 0) << "nobody is hired on a fresh start";

  LevelUpManager::SetLevel(LevelUpName::checker, 0, 2);  // wing 0's clerk
  LevelUpManager::SetLevel(LevelUpName::carrier, 1, 1);  // wing 1's worker
  const int perMinute = c[0][1] + w[1][0];
  EXPECT_EQ(idle().Earned(60), perMinute);
  EXPECT_EQ(idle().Earned(90 * 60), 90 * perMinute);
  EXPECT_EQ(idle().Earned(2 * 3600), 120 * perMinute);
  EXPECT_EQ(idle().Earned(30 * kYear), 120 * perMinute);  // capped at two hours
  EXPECT_EQ(idle().Earned(-kYear), 0);
}

TEST_F(IdleFixture, a_clock_moved_backwards_or_forwards_by_years_pays_nothing_or_two_hours) {
  hireAndLeave();
  const int perMinute = idle().clerkPerMinute[0][1] + idle().workerPerMinute[1][0];

  startAt(kNow - 3 * kYear);  // the clock went back
  EXPECT_EQ(idle().AwaySeconds(), 0);
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(idle().Offer(), 0);

  startAt(kNow - 3 * kYear + 60);  // under two minutes since the last start
  EXPECT_FALSE(panelShown());

  startAt(kNow + 10 * kYear);  // and forwards, far past 2038
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(idle().Offer(), 120 * perMinute);
  EXPECT_EQ(world->find("HUD/Canvas/WelcomeBack/Panel/Away")->getComponent<engine::Text>()->text, "Away 3650 days, 2 h paid")
      << "the panel says how much of the time away it paid for";
  EXPECT_EQ(world->find("HUD/Canvas/WelcomeBack/Panel/Coins")->getComponent<engine::Text>()->text,
            "+" + std::to_string(120 * perMinute));
  EXPECT_EQ(world->prefs().getString(IdleEarnings::kStampKey), std::to_string(kNow + 10 * kYear));

  // A save from before the stamp existed plays as it did: nothing offered.
  world->prefs().setInt(IdleEarnings::kOfferKey, 0);
  world->prefs().deleteKey(IdleEarnings::kStampKey);
  startAt(kNow + 11 * kYear);
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(idle().Offer(), 0);

  // Without a wall clock (headless runs) nothing is counted or stamped.
  const std::string stamp = world->prefs().getString(IdleEarnings::kStampKey);
  wallClock.reset();
  start();
  steps(600);
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(world->prefs().getString(IdleEarnings::kStampKey), stamp);
}

// Moving the clock two hours ahead and back again, collecting each time, pays those two hours
// once: the stamp keeps the latest time it has seen, and only real time past it counts.
TEST_F(IdleFixture, a_clock_moved_ahead_and_back_again_pays_each_stretch_of_time_once) {
  hireAndLeave();
  const int perMinute = idle().clerkPerMinute[0][1] + idle().workerPerMinute[1][0];
  std::int64_t realNow = kNow;
  int paid = 0;
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    realNow += 10;  // a few seconds of real time between starts
    startAt(realNow + 2 * 3600);  // ahead
    if (panelShown()) {
      paid += idle().Offer();
      idle().Collect();
    }
    startAt(realNow);  // and back
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(world->prefs().getString(IdleEarnings::kStampKey), std::to_string(realNow + 2 * 3600))
        << "the stamp never moves back";
  }
  EXPECT_EQ(paid, 120 * perMinute) << "two hours paid once";
  // Real time that passes the latest stamp counts again.
  startAt(realNow + 2 * 3600 + 10 * 60);
  EXPECT_EQ(idle().Offer(), 10 * perMinute);
}

// Stamps and rates the game cannot have written are no time away and no overflow.
TEST_F(IdleFixture, stamps_and_rates_out_of_range_pay_nothing_wrong) {
  hireAndLeave();
  for (const char* stamp : {"-9223372036854775808", "9223372036854775807", "-1", "1e9", " 1800000000", ""}) {
    SCOPED_TRACE(stamp);
    world->prefs().setString(IdleEarnings::kStampKey, stamp);
    world->prefs().flush();
    startAt(kNow + 3600);
    EXPECT_EQ(idle().AwaySeconds(), 0);
    EXPECT_FALSE(panelShown());
    EXPECT_EQ(world->prefs().getString(IdleEarnings::kStampKey), std::to_string(kNow + 3600)) << "stamped afresh";
  }
  idle().clerkPerMinute = {{INT_MAX}};
  idle().workerPerMinute = {{INT_MAX}};
  EXPECT_EQ(idle().RatePerMinute(0, 1, 1), INT_MAX);
  LevelUpManager::SetLevel(LevelUpName::checker, 0, 1);
  LevelUpManager::SetLevel(LevelUpName::carrier, 0, 1);
  EXPECT_EQ(idle().Earned(7200), INT_MAX);
}

TEST_F(IdleFixture, collect_pays_exactly_once_even_if_the_game_is_killed_right_after) {
  hireAndLeave();
  const int perMinute = idle().clerkPerMinute[0][1] + idle().workerPerMinute[1][0];
  startAt(kNow + 3600);
  ASSERT_TRUE(panelShown());
  const int coins = M_Coin::Coin();
  const int offer = idle().Offer();
  EXPECT_EQ(offer, 60 * perMinute);

  // Killed before collecting: what is on disk offers the same coins again, once.
  const fs::path before = scratch.path().parent_path() / (scratch.path().filename().string() + "-before");
  // Taken while the panel is still open, so this copy holds the unpaid state.
  fs::copy(data, before, fs::copy_options::recursive);

  world->find("HUD/Canvas/WelcomeBack/Panel/Collect")->getComponent<engine::Button>()->click();
  steps(1);  // the button's call runs in the frame
  EXPECT_EQ(M_Coin::Coin(), coins + offer);
  EXPECT_FALSE(panelShown());
  // Killed right after: nothing flushed since but by the collect itself.
  const fs::path after = scratch.path().parent_path() / (scratch.path().filename().string() + "-after");
  fs::copy(data, after, fs::copy_options::recursive);
  EXPECT_EQ(coinsOnDisk(after), coins + offer);
  // The click is sent directly, so it reaches the button although the panel is already hidden.
  world->find("HUD/Canvas/WelcomeBack/Panel/Collect")->getComponent<engine::Button>()->click();
  steps(1);
  EXPECT_EQ(M_Coin::Coin(), coins + offer) << "a second tap pays nothing";

  // Pointing data at a copy makes the next start load that save. Only 30 more seconds have passed,
  // too few for a new panel, so a panel here would have to come from an offer still owed.
  data = after;
  startAt(kNow + 3600 + 30);
  EXPECT_FALSE(panelShown());
  EXPECT_EQ(M_Coin::Coin(), coins + offer);

  data = before;
  startAt(kNow + 3600 + 30);
  EXPECT_TRUE(panelShown());
  EXPECT_EQ(idle().Offer(), offer);
  EXPECT_EQ(M_Coin::Coin(), coins);
  // The running world was started on the `before` copy, so it is torn down ahead of the folder's
  // removal.
  world.reset();
  fs::remove_all(before);
  fs::remove_all(after);
}

TEST_F(IdleFixture, collect_shows_its_plus_number_and_flies_coins_into_the_counting_pill) {
  hireAndLeave();
  startAt(kNow + 3600);
  ASSERT_TRUE(panelShown());
  steps(30);  // the HUD has settled on the balance
  const int offer = idle().Offer();
  const std::string plus = "+" + std::to_string(offer);
  UI_Feedback& fx = *UI_Feedback::instance;
  world->find("HUD/Canvas/WelcomeBack/Panel/Collect")->getComponent<engine::Button>()->click();
  int most = 0;
  bool counting = false;
  for (int f = 0; f < 30; ++f) {
    steps(1);
    most = std::max(most, fx.CoinsInFlight());
    // One frame in which the pill's text differs from the balance is enough to show that it counts
    // up instead of jumping.
    counting = counting || UI_Manager::CoinText->text != std::to_string(M_Coin::Coin());
    if (f == 5) {
      const auto live = fx.LiveNumbers();
      ASSERT_EQ(live.size(), 1u);
      EXPECT_EQ(live[0].text, plus);
      EXPECT_EQ(fx.pillGain->text, plus);
    }
  }
  EXPECT_GE(most, UI_Feedback::MostCoinsPerBurst - 2) << "a burst of coins in the air at once, not one";
  EXPECT_TRUE(counting) << "the pill counts up to the new balance";
  steps(120);
  EXPECT_EQ(fx.CoinsInFlight(), 0);
  EXPECT_TRUE(fx.LiveNumbers().empty());
  EXPECT_EQ(UI_Manager::CoinText->text, std::to_string(M_Coin::Coin()));
}

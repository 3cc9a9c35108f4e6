// What the HUD shows as money moves: one rising number per burst of pieces with the burst's sum,
// coins flying to the pill, the pill's label counting to the balance, the "−N" over a pad being
// paid. All of it on top of the rules: the balance changes when the rules say.
#include "core/ui_feedback.h"

#include <gtest/gtest.h>

#include <set>

#include "core/m_coin.h"
#include "core/ui_manager.h"
#include "passengers/passenger_level.h"
#include "player/player_move.h"
#include "unlocking/new_trigger.h"

namespace {

using game::M_Coin;
using game::UI_Feedback;
using game::UI_Manager;

class Feedback : public testing_support::PassengerLevel {
 protected:
  // Puts n pieces on the pile and gives them 100 steps to settle before a test brings the player
  // near. A failed ASSERT leaves only this helper, so the calling test still runs on.
  void lay(int n) {
    for (int i = 0; i < n; ++i) counter->InsMoney(counter->gameObject());
    steps(100);
    ASSERT_EQ(pile().childCount(), static_cast<std::size_t>(n));
  }
  UI_Feedback& fx() const { return *UI_Feedback::instance; }
};

TEST_F(Feedback, a_burst_of_pieces_gives_one_rising_number_with_the_sum_so_far) {
  lay(5);
  const int before = M_Coin::Coin();
  putPlayer(pile().position());
  // A set keeps each text once however many frames show it. The comparison after the loop
  // therefore demands that every partial sum was seen and that no other text was, but says nothing
  // about order. Five pieces of 30 give +30, +60, +90, +120 and +150.
  std::set<std::string> seen;
  float lastY = -1e9f;
  bool rose = false;
  engine::GameObject* shownNumber = nullptr;
  for (int f = 0; f < 150; ++f) {
    world->step();
    const auto live = fx().LiveNumbers();
    ASSERT_LE(live.size(), 1u) << "frame " << f << ": a burst is one number";
    // Frames with no live number are skipped, since live[0] is read below.
    if (live.empty()) continue;
    seen.insert(live[0].text);
    for (std::size_t i = 0; i < fx().numbers->childCount(); ++i)
      if (fx().numbers->child(i)->activeSelf()) shownNumber = fx().numbers->child(i);
    ASSERT_NE(shownNumber, nullptr);
    if (pile().childCount() == 0 && live[0].text == "+150") {
      rose = rose || shownNumber->localPosition().y > lastY + 1.0f;
      lastY = shownNumber->localPosition().y;
    }
  }
  EXPECT_EQ(seen, (std::set<std::string>{"+30", "+60", "+90", "+120", "+150"}));
  EXPECT_TRUE(rose) << "the number rises once the burst is over";
  EXPECT_EQ(M_Coin::Coin(), before + 150);
  steps(60);
  EXPECT_TRUE(fx().LiveNumbers().empty()) << "gone " << UI_Feedback::NumberSeconds << " s after the last piece";
  EXPECT_EQ(fx().pillGain->text, "+150") << "the pill's own +N summed the same burst";
}

TEST_F(Feedback, coins_fly_to_the_pill_and_its_label_counts_to_the_balance) {
  lay(3);
  putPlayer(pile().position());
  int most = 0;
  bool counting = false;
  for (int f = 0; f < 90; ++f) {
    // Read before the step, so a difference afterwards marks the exact frame in which money came
    // in.
    const int balance = M_Coin::Coin();
    world->step();
    most = std::max(most, fx().CoinsInFlight());
    if (M_Coin::Coin() != balance) {
      EXPECT_EQ(UI_Manager::CoinTarget(), M_Coin::Coin()) << "the stored balance changes at once";
      // Latches once the label lags behind the balance on a frame that changed it. If no money
      // came in at all it stays false, so the check after the loop also catches a run without a
      // pickup.
      counting = counting || UI_Manager::CoinText->text != std::to_string(M_Coin::Coin());
    }
  }
  EXPECT_GE(most, 1);
  EXPECT_TRUE(counting) << "the label does not jump to a new balance";
  steps(60);
  EXPECT_EQ(fx().CoinsInFlight(), 0);
  EXPECT_FALSE(UI_Manager::Counting());
  EXPECT_EQ(UI_Manager::CoinText->text, std::to_string(M_Coin::Coin()));
  EXPECT_FLOAT_EQ(UI_Manager::CoinBGImg->size.x, UI_Manager::CoinBackgroundWidth(M_Coin::Coin()));
  EXPECT_EQ(fx().pill->localScale(), glm::vec3(1.8f, 1.8f, 1.0f)) << "the pill's bump is over";
}

TEST_F(Feedback, paying_a_pad_shows_one_minus_number_of_what_went_in) {
  start();  // a fresh install: one pay pad
  steps(1);
  game::NewTrigger* zone = nullptr;
  std::vector<engine::GameObject*> todo{game::M_Main::main->level->Instance()};
  // Depth-first walk with an explicit stack that ends at the first pad found. The pad must be
  // active in the hierarchy and have its child 0 switched on.
  while (!todo.empty() && !zone) {
    engine::GameObject* o = todo.back();
    todo.pop_back();
    if (auto* z = o->getComponent<game::NewTrigger>(); z && o->activeInHierarchy() && o->child(0)->activeSelf()) zone = z;
    for (std::size_t i = 0; i < o->childCount(); ++i) todo.push_back(o->child(i));
  }
  ASSERT_NE(zone, nullptr);
  const int before = M_Coin::Coin();
  game::PlayerMove::playerMove->gameObject().setPosition(zone->gameObject().position());
  steps(40);
  // Stops here if nothing was paid, as the text check below needs a real amount.
  ASSERT_LT(M_Coin::Coin(), before);
  const auto live = fx().LiveNumbers();
  ASSERT_EQ(live.size(), 1u);
  // The escaped bytes are the UTF-8 minus sign U+2212, not an ASCII hyphen. No step runs between
  // reading the number and the balance, so the two agree even halfway through a payment: 40 paid
  // reads as −40.
  EXPECT_EQ(live[0].text, "\xE2\x88\x92" + std::to_string(before - M_Coin::Coin()));
}

}  // namespace

#include <gtest/gtest.h>

#include "core/m_coin.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "support/game_fixture.h"

using namespace game;
using testing_support::GameFixture;

TEST_F(GameFixture, haptic_gate_reopens_on_the_third_physics_step) {
  start();
  ASSERT_EQ(world->haptics().pulseCount(), 1);  // start-up pulse
  // Frames of a third of a physics step: the gate counts steps, not frames.
  auto physicsStep = [&] {
    const long long n = world->physicsStepCount();
    while (world->physicsStepCount() == n) world->step(0.0075f);
  };
  M_Main::Shake();
  M_Main::Shake();
  EXPECT_EQ(world->haptics().pulseCount(), 1);
  physicsStep();
  M_Main::Shake();
  physicsStep();
  M_Main::Shake();
  EXPECT_EQ(world->haptics().pulseCount(), 1);
  physicsStep();  // third step: open again
  M_Main::Shake();
  M_Main::Shake();
  EXPECT_EQ(world->haptics().pulseCount(), 2);
}

TEST_F(GameFixture, a_newer_coin_pulse_stops_the_older_grow_where_it_stands) {
  start();
  steps(30);  // the start-up pulse is over
  engine::GameObject& icon = *UI_Manager::CoinText->gameObject().child(0);
  EXPECT_FLOAT_EQ(icon.localScale().x, 1.0f);
  M_Coin::GetCoin(5);
  steps(6);  // 0.1 s into the first grow
  const float mid = icon.localScale().x;
  EXPECT_GT(mid, 1.0f);
  EXPECT_LT(mid, 1.3f);
  M_Coin::GetCoin(5);
  // The first grow never completes, so no shrink of its own starts; the new grow starts at 1.
  steps(1);
  EXPECT_LT(icon.localScale().x, mid);
  steps(11);  // 0.2 s after the second call
  EXPECT_NEAR(icon.localScale().x, 1.3f, 1e-4f);
  steps(12);  // 0.4 s
  EXPECT_NEAR(icon.localScale().x, 1.0f, 1e-4f);
  steps(30);
  EXPECT_NEAR(icon.localScale().x, 1.0f, 1e-4f);
  EXPECT_EQ(M_Coin::Coin(), 1010);
  // GetCoin(0) still pulses through the gate.
  const int pulses = world->haptics().pulseCount();
  M_Coin::GetCoin(0);
  EXPECT_EQ(world->haptics().pulseCount(), pulses + 1);
}

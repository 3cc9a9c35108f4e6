#include "logistics/conveyor.h"

#include <gtest/gtest.h>

#include "logistics/fuel_site_fixture.h"

using namespace game;
using testing_support::FuelSite;

namespace {

class Conveyors : public FuelSite {
 protected:
  // Frames until the next barrel appears on the belt, and frames it then spends on the belt.
  std::pair<int, int> nextBarrel() {
    const int pile = conveyor->InPile();
    int made = 0, landed = 0;
    while (conveyor->OnBelt() == 0 && made < 1000) {
      steps(1);
      ++made;
    }
    while (conveyor->InPile() == pile && landed < 1000) {
      steps(1);
      ++landed;
    }
    return {made, landed};
  }
};

TEST_F(Conveyors, production_interval_and_ride_follow_the_speed_level) {
  struct Case {
    int level, frames;
    float ride;
  } cases[] = {{0, 200, 2.0f}, {3, 110, 1.4f}};
  for (const auto& c : cases) {
    begin();
    setLevel(LevelUpName::oilSpeed, c.level);
    EXPECT_EQ(conveyor->CheckMaxInterval(), c.frames);
    EXPECT_FLOAT_EQ(conveyor->ConveyorSpeed(), c.ride);
    const auto [made, onBelt] = nextBarrel();
    EXPECT_EQ(made, c.frames) << "level " << c.level;
    // The ride's tween already advances in the frame that makes the barrel.
    EXPECT_EQ(onBelt + 1, static_cast<int>(c.ride * 60.0f + 0.5f)) << "level " << c.level;
    // The barrel settles on marker 0 of the pile.
    steps(20);
    EXPECT_LT(glm::distance(get->gameObject().child(0)->position(), OirTrigger::MarkerPosition(get->gameObject(), 0)), 1e-4f);
  }
}

TEST_F(Conveyors, the_limit_follows_the_capacity_level_and_a_full_site_does_not_count) {
  for (int level = 0; level <= 3; ++level) {
    setLevel(LevelUpName::oilCapacity, level);
    EXPECT_EQ(conveyor->MaxCount(), 4 * level + 4);
    EXPECT_EQ(get->PutMaxCount(), 4 * level + 4);
    EXPECT_EQ(put->PutMaxCount(), 4 * level + 4);
  }
  setLevel(LevelUpName::oilCapacity, 0);
  pile(*get, 3);
  steps(150);
  pile(*get, 1);
  const int counted = conveyor->interval;
  steps(400);
  EXPECT_EQ(conveyor->interval, counted);
  EXPECT_EQ(conveyor->OnBelt(), 0);
  // The scroller holds still while the pile is full, and runs again once there is room.
  const float stopped = scroller->time;
  EXPECT_FLOAT_EQ(scroller->mat->textureOffset.y, stopped * 0.9f);
  setLevel(LevelUpName::oilCapacity, 1);
  steps(30);
  EXPECT_NEAR(scroller->time, stopped + 0.5f, 1e-3f);
  EXPECT_EQ(conveyor->interval, counted + 30);
}

TEST_F(Conveyors, barrels_on_the_belt_count_toward_the_limit) {
  steps(1);  // the zones build the site in the first frame; its stations take barrels from then on
  pile(*get, 3);
  const auto [made, onBelt] = nextBarrel();
  EXPECT_EQ(made, 199);
  EXPECT_EQ(conveyor->InPile(), 4);
  steps(400);
  EXPECT_EQ(conveyor->OnBelt(), 0);
  EXPECT_EQ(conveyor->InPile(), 4);
}

TEST_F(Conveyors, at_a_fast_frame_rate_each_barrel_lands_on_the_first_free_marker) {
  // At 120 frames a second a barrel is made every 1.67 s and rides 2 s: two share the belt.
  bool twoOnBelt = false;
  for (int i = 0; i < 120 * 12 && conveyor->InPile() < 4; ++i) {
    world->step(1.0f / 120.0f);
    twoOnBelt = twoOnBelt || conveyor->OnBelt() >= 2;
  }
  EXPECT_TRUE(twoOnBelt);
  for (int i = 0; i < 60; ++i) world->step(1.0f / 120.0f);
  ASSERT_EQ(conveyor->InPile(), 4);
  for (int k = 0; k < 4; ++k)
    EXPECT_LT(glm::distance(get->gameObject().child(k)->position(), OirTrigger::MarkerPosition(get->gameObject(), k)), 1e-4f) << k;
}

TEST_F(Conveyors, a_paused_game_makes_no_barrels) {
  steps(100);
  world->setTimeScale(0.0f);
  steps(500);
  EXPECT_EQ(conveyor->interval, 100);
  EXPECT_EQ(conveyor->OnBelt(), 0);
  world->setTimeScale(1.0f);
  steps(100);
  EXPECT_EQ(conveyor->OnBelt(), 1);
}

TEST_F(Conveyors, a_handed_over_barrel_stops_its_landing) {
  nextBarrel();
  engine::GameObject* landing = get->gameObject().child(0);
  engine::Tween settle = landing->getComponent<ItemControl>()->tweener;
  ASSERT_TRUE(settle.isRunning());
  hand->GetItem(landing);
  EXPECT_FALSE(settle.isActive());
  steps(40);
  EXPECT_LT(glm::distance(landing->localPosition(), hand->Slot(1)), 1e-4f);
}

TEST_F(Conveyors, a_saved_carrier_level_hires_the_worker_in_the_first_frame) {
  EXPECT_FALSE(worker->gameObject().activeSelf());
  steps(30);
  EXPECT_FALSE(worker->gameObject().activeSelf());  // level 0 never calls the worker
  world->prefs().setInt("carrier0", 2);
  begin();
  EXPECT_FALSE(worker->gameObject().activeSelf());
  steps(1);
  EXPECT_TRUE(worker->gameObject().activeSelf());
  EXPECT_EQ(worker->maxNum, 2);
  EXPECT_EQ(conveyor->aiWorker, 2);
  setLevel(LevelUpName::carrier, 3);
  steps(1);
  EXPECT_EQ(worker->maxNum, 3);
}

}  // namespace

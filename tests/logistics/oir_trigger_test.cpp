#include "logistics/oir_trigger.h"

#include <gtest/gtest.h>

#include "flights/airport.h"
#include "flights/airport_control.h"
#include "logistics/fuel_site_fixture.h"
#include "logistics/trash.h"
#include "platform/ui.h"

using namespace game;
using testing_support::FuelSite;

namespace {

class Stations : public FuelSite {
 protected:
  // Physics steps until the pile of `station` changes, at most `limit`.
  int stepsUntilTransfer(OirTrigger& station, int limit = 100) {
    const int held = station.Held();
    for (int i = 1; i <= limit; ++i) {
      physicsSteps(1);
      if (station.Held() != held) return i;
    }
    return -1;
  }
  std::string label() const {
    return site->find("PutGroup/Sign/Count")->getComponent<engine::Text>()->text;
  }
};

TEST_F(Stations, every_eleventh_counted_stay_transfers_and_leaving_keeps_the_count) {
  pile(*get, 4);
  setLevel(LevelUpName::capacity, 3);
  standIn(*get);
  // Enter on the first step, stays from the second: the 11th stay is the 12th step.
  EXPECT_EQ(stepsUntilTransfer(*get), 12);
  EXPECT_EQ(hand->HandItemNum(), 1);
  EXPECT_EQ(stepsUntilTransfer(*get), 11);
  // Seven counted stays, out, back in: four more stays transfer.
  physicsSteps(7);
  EXPECT_EQ(get->interval, 7);
  leave();
  physicsSteps(5);
  standIn(*get);
  physicsSteps(1);  // enter
  EXPECT_EQ(stepsUntilTransfer(*get), 4);
  EXPECT_EQ(hand->HandItemNum(), 3);
  EXPECT_EQ(get->gameObject().childCount(), 1u);
}

TEST_F(Stations, a_full_stack_at_get_and_an_empty_stack_at_put_count_nothing) {
  pile(*get, 3);
  carry(2);
  standIn(*get);
  physicsSteps(40);
  EXPECT_EQ(get->interval, 0);
  EXPECT_EQ(get->Held(), 3);
  hand->Trash({0, 0, 0});
  steps(40);
  standIn(*put);
  physicsSteps(40);
  EXPECT_EQ(put->interval, 0);
}

TEST_F(Stations, dropping_three_barrels_at_put_fills_markers_in_order_and_the_label_counts) {
  setLevel(LevelUpName::capacity, 1);
  setLevel(LevelUpName::oilCapacity, 1);
  carry(3);
  steps(40);
  standIn(*put);
  steps(1);
  EXPECT_EQ(label(), "0/8");
  for (int n = 1; n <= 3; ++n) {
    ASSERT_GT(stepsUntilTransfer(*put), 0);
    steps(1);
    EXPECT_EQ(label(), std::to_string(n) + "/8");
  }
  steps(30);
  for (int k = 0; k < 3; ++k)
    EXPECT_LT(glm::distance(put->gameObject().child(k)->position(), OirTrigger::MarkerPosition(put->gameObject(), k)), 1e-4f);
  EXPECT_EQ(hand->HandItemNum(), 0);
}

TEST_F(Stations, a_full_station_shows_its_marker_at_a_height_set_by_its_capacity_and_refuses_barrels) {
  engine::GameObject* full = site->find("PutGroup/Full");
  steps(1);
  EXPECT_FALSE(full->activeSelf());
  setLevel(LevelUpName::oilCapacity, 1);
  pile(*put, 8);
  carry(2);
  standIn(*put);
  physicsSteps(30);
  EXPECT_TRUE(full->activeSelf());
  EXPECT_FLOAT_EQ(full->localPosition().y, 8 * 0.225f + 0.8f);
  EXPECT_EQ(hand->HandItemNum(), 2);
  EXPECT_EQ(put->interval, 0);
  EXPECT_EQ(label(), "8/8");
  setLevel(LevelUpName::oilCapacity, 2);  // room again: the marker goes
  steps(1);
  EXPECT_FALSE(full->activeSelf());
}

TEST_F(Stations, a_carrier_without_a_barrel_of_the_kind_gives_nothing) {
  carry(1);
  hand->gameObject().child(0)->getComponent<ItemControl>()->type = static_cast<ItemType>(1);
  standIn(*put);
  physicsSteps(30);
  EXPECT_EQ(put->Held(), 0);
  EXPECT_EQ(hand->HandItemNum(), 1);
}

TEST_F(Stations, entering_and_leaving_grow_and_shrink_the_pad) {
  engine::GameObject* pad = site->find("GetGroup/Sign/Pad");
  standIn(*get);
  physicsSteps(30);
  EXPECT_FLOAT_EQ(pad->localScale().x, 1.2f);
  leave();
  physicsSteps(30);
  EXPECT_FLOAT_EQ(pad->localScale().x, 1.0f);
}

TEST_F(Stations, the_feeder_offers_the_top_barrel_every_141_frames_and_at_once_after_a_pause) {
  // The wing's flight control takes the barrel into its first plane, or refuses it when full.
  ASSERT_TRUE(feeder->control);
  steps(500);
  ASSERT_NE(static_cast<AirportControl&>(*feeder->control).FirstPlane(), nullptr);  // the wing was built in the first frame
  Airport& plane = *static_cast<AirportControl&>(*feeder->control).FirstPlane();
  pile(*put, 3);
  engine::GameObject* top = put->gameObject().child(2);
  steps(1);
  EXPECT_EQ(plane.oriNum, 1);
  EXPECT_EQ(put->Held(), 2);
  EXPECT_EQ(top->parent(), nullptr);  // on its way into the tank
  plane.oriNum = Airport::maxOriNum;
  steps(140);
  EXPECT_EQ(feeder->interval, 140);
  steps(1);  // offered and refused: it stays, and the next offer is 141 frames away
  EXPECT_EQ(feeder->interval, 0);
  EXPECT_EQ(put->Held(), 2);
  plane.oriNum = 0;
  steps(140);
  EXPECT_EQ(plane.oriNum, 0);
  steps(1);
  EXPECT_EQ(plane.oriNum, 1);
  EXPECT_EQ(put->Held(), 1);
  // Frames of a paused game are not counted.
  world->setTimeScale(0.0f);
  steps(300);
  EXPECT_EQ(put->Held(), 1);
  world->setTimeScale(1.0f);
  steps(141);
  EXPECT_EQ(put->Held(), 0);
  EXPECT_EQ(plane.oriNum, 2);
}

TEST_F(Stations, the_bin_empties_the_players_stack) {
  engine::GameObject* bin = level->find("Airport/Wing0/Fuel/Bin");
  player->setPosition(bin->position());
  physicsSteps(5);  // an empty stack: nothing happens
  leave();
  physicsSteps(2);
  carry(2);
  player->setPosition(bin->position());
  physicsSteps(2);
  EXPECT_EQ(hand->HandItemNum(), 0);
  steps(40);
  EXPECT_EQ(world->find("Oil"), nullptr);
}

}  // namespace

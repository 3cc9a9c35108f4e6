#include "flights/airport_control.h"

#include <gtest/gtest.h>

#include "flights/wing_fixture.h"
#include "passengers/ai_cus_ins.h"
#include "player/target.h"

using namespace game;
using testing_support::WingFixture;

namespace {

class FlightControl : public WingFixture {
 protected:
  bool inQueue(int i) const {
    for (const auto& p : control->airports)
      if (p.get() == &planeObject(i)) return true;
    return false;
  }
  Target& guide() const { return *PlayerMove::playerMove->target; }
  bool guided() const {
    for (const auto& t : guide().tars)
      if (t.get() == control->SendPoint()) return true;
    return false;
  }
  void setPlaneSpeed(int level) {
    LevelUpManager::SetLevel(LevelUpName::planeSpeed, 0, level);
  }
  float distanceToSlot(int plane, int s) const { return glm::distance(planeObject(plane).position(), slot(s)); }
  // A bus stop out of service keeps the order it gets: with the stop taken out of service, its
  // kept order shows whether the wing called passengers again.
  AICusIns& stop() const { return *control->insCus; }
  void forgetOrders() const {
    stop().gameObject().parent()->setActive(false);
    stop().waitIns = false;
  }
  bool called() const { return stop().waitIns && stop().waitNum == AirportControl::flyNum; }
};

}  // namespace

TEST_F(FlightControl, starts_with_one_plane_at_slot_zero_and_boarding_open) {
  EXPECT_TRUE(stop().gameObject().child(1)->activeSelf());  // the bus brings the first ten
  ASSERT_EQ(control->airports.size(), 1u);
  EXPECT_EQ(control->airports[0].get(), &planeObject(0));
  EXPECT_EQ(control->waitPos.size(), 1u);
  EXPECT_LT(distanceToSlot(0, 0), 1e-5f);
  EXPECT_EQ(control->path.size(), wing->child(2)->childCount());
  EXPECT_TRUE(control->IsWaitCus());
  EXPECT_FALSE(planeObject(1).activeSelf());
  // Boarding is closed while the wing or its parent is switched off.
  wing->setActive(false);
  EXPECT_FALSE(control->IsWaitCus());
  wing->setActive(true);
  wing->parent()->setActive(false);
  EXPECT_FALSE(control->IsWaitCus());
  EXPECT_FALSE(control->AddOilForFirst(&barrel()));
  wing->parent()->setActive(true);
}

TEST_F(FlightControl, readiness_is_seen_within_a_fifth_of_a_second_and_the_guide_points_to_the_send_point) {
  player->setPosition(departure() + glm::vec3(5, 0, 0));  // beside the pad, off the plane's line
  fuel(6);
  board(10);
  EXPECT_FALSE(control->IsWaitCus());  // boarding closed after the tenth
  EXPECT_EQ(control->cusNum, 0);
  seconds(0.1f);
  EXPECT_TRUE(control->isWaitOil);  // polling: the passengers show only 9 s later
  EXPECT_FALSE(control->isWait);
  const float shown = until([&] { return plane(0).GetCusNumInPlane() == 10; }, 10.0f);
  ASSERT_GE(shown, 0.0f);
  const float seen = until([&] { return control->isWait; }, 1.0f);
  ASSERT_GE(seen, 0.0f);
  EXPECT_LE(seen, 0.2f + 1.0f / 60.0f);
  EXPECT_TRUE(guided());
  EXPECT_TRUE(guide().intense);
  EXPECT_TRUE(guide().gameObject().activeSelf());
  // Still fuelling while it polled; the tank is full now anyway.
  EXPECT_FALSE(control->AddOilForFirst(&barrel()));

  send();
  EXPECT_FALSE(guided());
  EXPECT_FALSE(control->isWait);
  EXPECT_FALSE(control->isWaitOil);
  EXPECT_TRUE(PlayerMove::playerMove->Flying());  // the plane ride, facing the plane it sends
  const engine::GameObject& model = *player->child(0);
  EXPECT_LT(glm::distance(model.forward(), glm::normalize(planeObject(0).position() - model.position())), 1e-4f);
  steps(1);
  control->PlayerInForward(departure());  // nothing left to send
  seconds(3.0f);
  EXPECT_TRUE(PlayerMove::playerMove->Flying());
  seconds(0.2f);
  EXPECT_FALSE(PlayerMove::playerMove->Flying());
}

TEST_F(FlightControl, a_send_off_before_the_plane_is_ready_does_nothing) {
  fuel(6);
  board(9);
  seconds(10.0f);
  send();
  EXPECT_TRUE(inQueue(0));
  EXPECT_FALSE(PlayerMove::playerMove->Flying());
  EXPECT_TRUE(control->IsWaitCus());
}

TEST_F(FlightControl, one_plane_squashes_flies_pays_and_owes_the_passengers_until_it_is_back) {
  ready();
  engine::GameObject& p = planeObject(0);
  const glm::vec3 scale = p.localScale();
  forgetOrders();
  send();
  EXPECT_FALSE(control->AddOilForFirst(&barrel()));  // departed: no fuel
  seconds(1.7f);
  EXPECT_NEAR(p.localScale().z, scale.z - 0.3f, 1e-4f);
  EXPECT_NEAR(p.localScale().x, scale.x, 1e-6f);
  seconds(0.2f);
  EXPECT_TRUE(inQueue(0));
  EXPECT_FALSE(p.child(2)->activeSelf());
  seconds(0.15f);  // t = 2.05: off along the route
  EXPECT_FALSE(inQueue(0));
  EXPECT_TRUE(p.child(2)->activeSelf());
  EXPECT_EQ(pile().childCount(), 10u);
  EXPECT_EQ(world->prefs().getInt("PlaneMoney0"), 10);
  seconds(0.4f);
  EXPECT_NEAR(p.localScale().z, scale.z, 1e-4f);  // squash over

  seconds(4.5f);  // t = 6.95
  EXPECT_FALSE(control->isWaitCus);
  seconds(0.1f);
  EXPECT_TRUE(control->isWaitCus);
  EXPECT_TRUE(control->delayInsCus);  // no plane to board: the passengers are owed
  EXPECT_FALSE(called());
  EXPECT_FALSE(control->IsWaitCus());
  EXPECT_FALSE(control->AddOilForFirst(&barrel()));

  // Back after the flight time (20 s from t = 2): at the route's end, label reset, owed passengers called.
  const glm::vec3 end = control->path.back();
  seconds(14.9f);  // t = 21.95
  EXPECT_FALSE(inQueue(0));
  EXPECT_LE(until([&] { return inQueue(0); }, 1.0f), 0.1f);
  EXPECT_LT(glm::distance(p.position(), end), 1e-3f);
  EXPECT_FALSE(p.child(2)->activeSelf());
  EXPECT_EQ(plane(0).Label()->text, "0/10");
  EXPECT_FALSE(control->delayInsCus);
  EXPECT_TRUE(called());  // the owed passengers, on the return
  EXPECT_TRUE(control->IsWaitCus());
  EXPECT_TRUE(control->oilNotAdd);
  EXPECT_FALSE(control->AddOilForFirst(&barrel()));  // not for 2 s after the return
  seconds(1.9f);
  EXPECT_FALSE(control->AddOilForFirst(&barrel()));
  seconds(0.2f);
  EXPECT_TRUE(control->AddOilForFirst(&barrel()));
  seconds(1.0f);  // the queue move takes it to its slot in 3 s
  EXPECT_LT(distanceToSlot(0, 0), 1e-4f);
}

TEST_F(FlightControl, with_two_planes_the_second_moves_up_at_four_seconds_and_boards_at_seven) {
  control->AddPlane();
  ASSERT_TRUE(planeObject(1).activeSelf());
  EXPECT_LT(distanceToSlot(1, 1), 1e-5f);
  ready();
  forgetOrders();
  send();
  seconds(3.95f);
  EXPECT_LT(distanceToSlot(1, 1), 1e-5f);
  seconds(1.55f);  // t = 5.5: half way, linear
  EXPECT_NEAR(glm::distance(planeObject(1).position(), (slot(0) + slot(1)) * 0.5f), 0.0f, 0.05f);
  seconds(1.45f);  // t = 6.95
  EXPECT_FALSE(control->isWaitCus);
  EXPECT_FALSE(called());
  seconds(0.1f);
  EXPECT_LT(distanceToSlot(1, 0), 1e-4f);
  EXPECT_TRUE(control->IsWaitCus());
  EXPECT_TRUE(called());  // ten for the second plane
  EXPECT_FALSE(control->delayInsCus);
  EXPECT_TRUE(control->AddOilForFirst(&barrel()));
  EXPECT_EQ(plane(1).oriNum, 1);
  // The first comes back behind it, to slot 1, with no fuel pause.
  seconds(15.1f);
  ASSERT_EQ(control->airports.size(), 2u);
  EXPECT_EQ(control->airports[1].get(), &planeObject(0));
  EXPECT_FALSE(control->oilNotAdd);
  seconds(3.1f);
  EXPECT_LT(distanceToSlot(0, 1), 1e-4f);
}

TEST_F(FlightControl, a_plane_added_while_the_only_one_flies_waits_at_the_last_slot_then_moves_up) {
  ready();
  send();
  seconds(5.0f);  // after the t = 4 queue move
  control->AddPlane();
  EXPECT_EQ(control->AirportsCount(), 2);
  ASSERT_EQ(control->airports.size(), 1u);
  EXPECT_EQ(control->airports[0].get(), &planeObject(1));
  EXPECT_LT(distanceToSlot(1, 1), 1e-5f);
  seconds(2.1f);  // t = 7.1: boarding opens for it and its passengers are called
  EXPECT_TRUE(control->IsWaitCus());
  EXPECT_FALSE(control->delayInsCus);
  EXPECT_LT(distanceToSlot(1, 1), 1e-5f);
  // The first is back: the queue move takes the new plane to slot 0, the returning one to slot 1.
  ASSERT_GE(until([&] { return control->airports.size() == 2; }, 16.0f), 0.0f);
  EXPECT_LT(distanceToSlot(1, 1), 1e-5f);
  seconds(3.05f);
  EXPECT_LT(distanceToSlot(1, 0), 1e-4f);
  EXPECT_LT(distanceToSlot(0, 1), 1e-4f);
}

TEST_F(FlightControl, adding_more_planes_than_the_wing_has_is_logged_and_changes_nothing) {
  const int planes = static_cast<int>(wing->child(0)->childCount());
  for (int i = 1; i < planes; ++i) control->AddPlane();
  EXPECT_EQ(control->AirportsCount(), planes);
  control->AddPlane();
  EXPECT_EQ(control->AirportsCount(), planes);
  EXPECT_EQ(control->airports.size(), static_cast<std::size_t>(planes));
  EXPECT_TRUE(logHas("no plane " + std::to_string(planes)));
}

TEST_F(FlightControl, flight_time_shortens_with_the_plane_speed_level) {
  const float expected[] = {20.0f, 19.8f, 19.6f, 19.4f};
  for (int level = 0; level <= 3; ++level) {
    setPlaneSpeed(level);
    EXPECT_FLOAT_EQ(control->BackTime(), expected[level]) << level;
  }
  ready();
  send();
  seconds(2.0f + 19.4f - 0.1f);
  EXPECT_FALSE(inQueue(0));
  seconds(0.2f);
  EXPECT_TRUE(inQueue(0));
}

// A damaged save's count must not make the start clone pieces until memory runs out.
TEST_F(FlightControl, a_saved_piece_count_out_of_range_rebuilds_a_pile_within_bounds) {
  for (const auto& [saved, pieces] : std::vector<std::pair<int, std::size_t>>{
           {-7, 0}, {game::kMaxPilePieces, game::kMaxPilePieces}, {2000000000, game::kMaxPilePieces}}) {
    world->prefs().setInt("PlaneMoney0", saved);
    world->prefs().flush();
    begin();
    EXPECT_EQ(pile().childCount(), pieces) << saved;
    EXPECT_EQ(logHas("PlaneMoney0 = " + std::to_string(saved) + " pieces is out of range"),
              pieces != static_cast<std::size_t>(saved))
        << saved;
  }
}

TEST_F(FlightControl, the_eleventh_payout_piece_lands_on_slot_zero_and_the_pile_is_saved) {
  ASSERT_EQ(wing->child(4)->childCount(), 10u);
  world->prefs().setInt("PlaneMoney0", 1);
  world->prefs().flush();
  begin();  // the piece left before the quit falls onto the pile again
  ASSERT_EQ(pile().childCount(), 1u);
  seconds(1.1f);
  const glm::vec3 first = pile().child(0)->position();
  EXPECT_LT(glm::distance(first, wing->child(4)->child(0)->position()), 1e-4f);
  ready();
  send();
  seconds(2.1f);
  ASSERT_EQ(pile().childCount(), 11u);
  EXPECT_EQ(world->prefs().getInt("PlaneMoney0"), 11);
  // Each piece starts 3 units over the plane and lands on its slot 1 s later.
  engine::GameObject& eleventh = *pile().child(10);
  seconds(1.0f);
  EXPECT_LT(glm::distance(eleventh.position(), first), 1e-4f);
  EXPECT_LT(glm::distance(pile().child(9)->position(), wing->child(4)->child(9)->position()), 1e-4f);
  const float yaw = eleventh.localEulerAngles().y - wing->child(4)->child(0)->localEulerAngles().y;
  EXPECT_GE(yaw, -8.0f - 1e-3f);
  EXPECT_LE(yaw, 7.0f + 1e-3f);

  // Taking pieces off the pile (the pickup re-parents them to the player) rewrites the count.
  pile().child(10)->setParent(player, true);
  pile().child(9)->setParent(player, true);
  steps(1);
  EXPECT_EQ(world->prefs().getInt("PlaneMoney0"), 9);
  begin();
  EXPECT_EQ(pile().childCount(), 9u);
}

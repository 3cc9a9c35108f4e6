/*
 * Moves the player in and out of the departure zone of the shipped wing and checks what that sets
 * off: the carried stack is parked and handed back, the pad grows and shrinks, and a ready plane
 * is sent. DepartureZone adds the player's hand and the parking place to WingFixture, whose
 * control, world and stepping the tests share. Entering and leaving take effect while the world
 * steps, so frames have to run after a move before its results are read.
 */
#include "flights/player_want_fly.h"

#include <gtest/gtest.h>

#include "flights/wing_fixture.h"
#include "logistics/player_hand.h"

using namespace game;
using testing_support::WingFixture;

namespace {

class DepartureZone : public WingFixture {
 protected:
  void SetUp() override {
    WingFixture::SetUp();
    hand = PlayerHand::OfPlayer(*player);
    ASSERT_NE(hand, nullptr);
    // Found by its position among the wing's children, so reordering them in the level breaks
    // this. Its child 0 holds the parked pieces and its child 1 the slots they go to.
    park = wing->child(8);
  }
  // Takes an upgrade level, not a number of barrels: level 1 leaves room for three and level 3 for
  // at least five.
  void setCapacity(int level) { LevelUpManager::SetLevel(LevelUpName::capacity, 0, level); }
  void carry(int n) {
    for (int i = 0; i < n; ++i) hand->GetItem(&barrel(player->position()));
    seconds(0.6f);
  }
  void walkTo(glm::vec3 at) {
    player->setPosition(at);
    steps(2);
  }
  glm::vec3 outside() const { return departure() + glm::vec3(0, 0, -6); }
  engine::GameObject& parked() const { return *park->child(0); }
  glm::vec3 parkSlot(int k) const { return park->child(1)->child(static_cast<std::size_t>(k))->position(); }
  engine::GameObject& pad() const { return *wing->find("Departure"); }

  PlayerHand* hand = nullptr;
  engine::GameObject* park = nullptr;
};

}  // namespace

TEST_F(DepartureZone, entering_parks_the_stack_on_the_first_slots_and_leaving_hands_it_back) {
  setCapacity(3);
  walkTo(outside());
  carry(3);
  // Taken before walking in, since parking empties the hand. With three carried, index 2 is the
  // last one, the top.
  engine::GameObject* top = hand->gameObject().child(2);
  walkTo(departure());
  ASSERT_EQ(parked().childCount(), 3u);
  EXPECT_EQ(hand->HandItemNum(), 0);
  EXPECT_EQ(parked().child(0), top);  // parked from the top down
  seconds(0.3f);
  for (int k = 0; k < 3; ++k)
    EXPECT_LT(glm::distance(parked().child(static_cast<std::size_t>(k))->position(), parkSlot(k)), 1e-3f) << k;
  EXPECT_NEAR(pad().localScale().x, 1.2f, 1e-4f);

  walkTo(outside());
  EXPECT_EQ(parked().childCount(), 0u);
  ASSERT_EQ(hand->HandItemNum(), 3);
  EXPECT_EQ(hand->gameObject().child(0), top);  // the first parked goes back first
  seconds(0.3f);
  EXPECT_NEAR(pad().localScale().x, 1.0f, 1e-4f);
}

TEST_F(DepartureZone, leaving_hands_back_only_what_the_stack_has_room_for) {
  setCapacity(3);
  carry(5);
  walkTo(departure());
  ASSERT_EQ(parked().childCount(), 5u);
  // Shrinks the stack while five are parked, so leaving hands back three and 5 - 3 = 2 stay for
  // the next visit.
  setCapacity(1);
  walkTo(outside());
  EXPECT_EQ(hand->HandItemNum(), 3);
  EXPECT_EQ(parked().childCount(), 2u);
  setCapacity(3);
  walkTo(departure());  // the next visit parks the three again, behind the two left
  EXPECT_EQ(parked().childCount(), 5u);
  walkTo(outside());
  EXPECT_EQ(hand->HandItemNum(), 5);
}

TEST_F(DepartureZone, a_player_waiting_in_the_zone_sends_the_plane_at_the_first_step_it_is_ready) {
  walkTo(departure());  // empty-handed: nothing parked, the pad still grows
  EXPECT_EQ(parked().childCount(), 0u);
  seconds(0.3f);
  EXPECT_NEAR(pad().localScale().x, 1.2f, 1e-4f);
  // Fuel and passengers come after the player has entered, so the send-off cannot depend on a
  // fresh entry into the zone.
  fuel(6);
  board(10);
  // The readiness check runs after the frame's physics steps; the next physics step sends.
  long long stepsAtReady = -1;
  for (int f = 0; f < 12 * 60 && !PlayerMove::playerMove->Flying(); ++f) {
    steps(1);
    if (stepsAtReady < 0 && control->isWait) stepsAtReady = world->physicsStepCount();
  }
  ASSERT_TRUE(PlayerMove::playerMove->Flying());
  ASSERT_GE(stepsAtReady, 0);
  // The loop looks at Flying before each frame and so ends with the frame that sent the plane.
  EXPECT_EQ(world->physicsStepCount(), stepsAtReady + 1);
  EXPECT_FALSE(control->isWait);
}

TEST_F(DepartureZone, other_colliders_neither_park_nor_send) {
  ready();
  carry(2);
  engine::GameObject& worker = world->createObject("Worker");
  worker.setTag("Worker");
  // The body and collider let the worker touch the zone, so a quiet zone means it was ignored, not
  // missed.
  worker.addComponent<engine::Body>();
  worker.addComponent<engine::CapsuleCollider>();
  worker.setPosition(departure());
  seconds(0.5f);
  EXPECT_TRUE(control->isWait);
  EXPECT_EQ(parked().childCount(), 0u);
  EXPECT_NEAR(pad().localScale().x, 1.0f, 1e-4f);
  worker.setPosition(outside());
  steps(2);
  EXPECT_EQ(hand->HandItemNum(), 2);
}

TEST_F(DepartureZone, a_send_off_sounds_the_take_off_two_seconds_later_then_the_landing_with_the_next_bus) {
  ready();
  auto heard = [&](std::string_view name) {
    std::vector<engine::RecordingAudioDevice::Record> out;
    for (const auto& r : world->audio().recording()->records())
      if (r.name == name) out.push_back(r);
    return out;
  };
  const std::size_t busesBefore = heard("bus_arrive").size();
  walkTo(departure());
  ASSERT_TRUE(PlayerMove::playerMove->Flying());
  // Read after the two frames of walkTo, so it can be slightly later than the send-off itself; the
  // checks below allow two frames.
  const double sent = world->time();
  ASSERT_TRUE(heard("plane_takeoff").empty());
  const float flight = control->BackTime();
  // The take-off sounds after 2 s and the landing at 2 + flight, which leaves one second to spare.
  seconds(flight + 3.0f);
  const auto takeoff = heard("plane_takeoff"), landing = heard("plane_landing"), bus = heard("bus_arrive");
  ASSERT_EQ(takeoff.size(), 1u);
  ASSERT_EQ(landing.size(), 1u);
  ASSERT_EQ(bus.size(), busesBefore + 1);
  const double frame = 1.0 / 60.0 + 1e-6;
  EXPECT_NEAR(takeoff[0].time, sent + 2.0, 2 * frame);
  EXPECT_NEAR(landing[0].time, takeoff[0].time + flight, 2 * frame);
  // With the wing's one plane away, the next busload is called when it is back.
  EXPECT_NEAR(bus.back().time, landing[0].time, 1e-9);
  // The player rides along, so the take-off is heard close by at nearly full volume.
  EXPECT_GT(takeoff[0].volume, 0.5f * world->audio().busGain(engine::AudioBus::Effects));
}

// Bus arrivals and the queue: the busload timeline, orders kept while a stop is out of service,
// passengers moving up while still walking in, and the waiting slot.
#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include "passenger_level.h"

namespace {

using testing_support::PassengerLevel;

bool near(glm::vec3 a, glm::vec3 b, float eps = 1e-3f) { return glm::length(a - b) < eps; }

class Arrivals : public PassengerLevel {
 protected:
  engine::GameObject& bus() const { return *stop->gameObject().child(1); }
};

TEST_F(Arrivals, the_first_busload_of_ten_comes_at_start_one_a_second_and_the_bus_drives_away) {
  // Ordered by the flight control in its creation step, as the zones build the wing in the
  // first frame, before the stop's first frame.
  begin(false);  // one frame in
  EXPECT_TRUE(bus().activeSelf());
  EXPECT_LT(bus().localPosition().z, -34.0f);  // a frame into its drive in from -35
  steps(119);  // 2 s
  EXPECT_TRUE(near(bus().localPosition(), {-1, 0, -25}));
  EXPECT_EQ(queue().childCount(), 1u) << "the first passenger at 2 s";
  for (int s = 3; s <= 11; ++s) {
    steps(59);
    EXPECT_EQ(queue().childCount(), static_cast<std::size_t>(s - 2)) << "just before " << s << " s";
    steps(1);
    EXPECT_EQ(queue().childCount(), static_cast<std::size_t>(s - 1)) << "at " << s << " s";
  }
  steps(60);  // 12 s: the bus starts back
  EXPECT_TRUE(near(bus().localPosition(), {-1, 0, -25}));
  steps(60);
  EXPECT_LT(bus().localPosition().z, -26.0f);
  EXPECT_TRUE(bus().activeSelf());
  steps(60);  // 14 s
  EXPECT_FALSE(bus().activeSelf());
  EXPECT_TRUE(near(bus().localPosition(), {-1, 0, -35}));
  EXPECT_EQ(queue().childCount(), 10u);
  EXPECT_EQ(manager->cusLists[0].size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(manager->cusLists[0][static_cast<std::size_t>(i)]->posNum, i);
    EXPECT_TRUE(near(manager->cusLists[0][static_cast<std::size_t>(i)]->gameObject().position(), position(i)));
  }
  EXPECT_EQ(waiting(), manager->cusLists[0][0].get());
}

TEST_F(Arrivals, an_empty_busload_still_drives_in_and_away) {
  stop->ComeCus(0);
  steps(120);
  EXPECT_TRUE(near(bus().localPosition(), {-1, 0, -25}));
  EXPECT_TRUE(bus().activeSelf());
  steps(120);
  EXPECT_FALSE(bus().activeSelf());
  EXPECT_EQ(queue().childCount(), 0u);
}

TEST_F(Arrivals, orders_kept_while_out_of_service_are_served_when_the_stop_runs) {
  engine::GameObject& site = *stop->gameObject().parent();
  // A second stop, never run yet: its parent is switched off.
  engine::GameObject& closed = world->createObject("ClosedSite", &site);
  closed.setActive(false);
  auto* late = world->clone(stop->gameObject(), &closed).getComponent<game::AICusIns>();
  late->ComeCus(3);
  late->ComeCus(4);  // only the last order counts
  EXPECT_TRUE(late->waitIns);
  EXPECT_EQ(late->waitNum, 4);
  steps(300);
  EXPECT_EQ(queue().childCount(), 0u);
  closed.setActive(true);
  steps(1);
  EXPECT_FALSE(late->waitIns);
  EXPECT_TRUE(late->gameObject().child(1)->activeSelf());
  steps(60 * 6);
  EXPECT_EQ(queue().childCount(), 4u);

  // The same for a stop that already ran and was taken out of service.
  site.setActive(false);
  stop->ComeCus(2);
  steps(200);
  EXPECT_EQ(queue().childCount(), 4u);
  site.setActive(true);
  steps(60 * 4);
  EXPECT_EQ(queue().childCount(), 6u);
}

TEST_F(Arrivals, a_stop_ordered_before_its_first_frame_finds_its_bus) {
  auto* fresh = world->clone(stop->gameObject(), stop->gameObject().parent()).getComponent<game::AICusIns>();
  fresh->ComeCus(1);
  ASSERT_TRUE(fresh->busTrans);
  EXPECT_TRUE(fresh->busTrans->activeSelf());
  steps(120);
  EXPECT_TRUE(near(fresh->busTrans->localPosition(), {-1, 0, -25}));
  EXPECT_EQ(queue().childCount(), 1u);
}

TEST_F(Arrivals, a_walker_moved_up_finishes_its_walk_then_goes_on_and_only_then_waits) {
  stop->ComeCus(2);
  ASSERT_EQ(untilWaiting(), 241) << "the first passenger waits in the frame after its 2 s walk ends";
  game::AICus* second = manager->cusLists[0][1].get();
  steps(6);  // 4.1 s: the second one walks until 5 s
  checkIn();
  EXPECT_EQ(second->posNum, 0);
  const glm::vec3 oldPlace = position(1);
  bool reachedOldPlace = false;
  for (int f = 0; f < 72; ++f) {  // 0.9 s to its old place, 0.3 s on
    world->step();
    const glm::vec3 p = second->gameObject().position();
    if (near(p, oldPlace)) reachedOldPlace = true;
    if (near(p, position(0))) continue;
    EXPECT_TRUE(second->anm->getBool("CusWalk")) << "no stop between the two moves, frame " << f;
    EXPECT_EQ(waiting(), nullptr) << "still walking, frame " << f;
  }
  EXPECT_TRUE(reachedOldPlace) << "its walk in ends where it was sent first";
  EXPECT_EQ(waiting(), second);
  EXPECT_TRUE(near(second->gameObject().position(), position(0)));
  EXPECT_FALSE(second->anm->getBool("CusWalk"));
}

TEST_F(Arrivals, two_check_ins_during_one_walk_send_the_walker_straight_two_places_up) {
  stop->ComeCus(3);
  ASSERT_EQ(untilWaiting(), 241);
  game::AICus* third = manager->cusLists[0][2].get();  // appears at 4 s, walks until 6 s
  steps(1);
  checkIn();  // the second moves up
  ASSERT_GT(untilWaiting(), 0);
  checkIn();  // before 6 s: the third is still walking in
  ASSERT_TRUE(third->moveTweener.isRunning());
  EXPECT_EQ(third->posNum, 0);
  const glm::vec3 from = position(2);
  const glm::vec3 to = position(0);
  int onTheWay = 0;
  for (int f = 0; f < 90 && !waiting(); ++f) {
    world->step();
    const glm::vec3 p = third->gameObject().position();
    if (near(p, from) || near(p, to)) continue;
    // Between its walk's end and the front it stays on the straight line from there.
    const glm::vec3 d = glm::normalize(to - from);
    const glm::vec3 off = (p - from) - d * glm::dot(p - from, d);
    if (glm::dot(p - from, d) > 0.0f) {
      EXPECT_LT(glm::length(off), 1e-3f) << "frame " << f;
      ++onTheWay;
    }
  }
  EXPECT_GT(onTheWay, 5);
  EXPECT_EQ(waiting(), third);
  EXPECT_TRUE(near(third->gameObject().position(), to));
}

TEST_F(Arrivals, checked_passengers_walk_off_leave_the_queue_and_are_gone_after_nine_seconds) {
  stop->ComeCus(1);
  ASSERT_GT(untilWaiting(), 0);
  engine::Ref<engine::GameObject> cus(waiting()->gameObject());
  const int pulses = world->haptics().pulseCount();
  checkIn();
  EXPECT_EQ(world->haptics().pulseCount(), pulses + 1);
  EXPECT_EQ(queue().childCount(), 0u) << "detached at once, so the next one counts only those queued";
  EXPECT_TRUE(manager->cusLists[0].empty());
  EXPECT_EQ(cus->getComponent<game::AICus>()->posNum, -1);
  steps(2);
  ASSERT_EQ(cus->childCount(), 2u) << "the reaction effect over the head";
  EXPECT_FLOAT_EQ(cus->child(1)->localPosition().y, 2.0f);
  steps(60 * 6 - 2);  // 6 s to the exit point
  EXPECT_TRUE(near(cus->position(), counter->cusTar->position()));
  EXPECT_EQ(cus->childCount(), 1u) << "the effect is gone after 2 s";
  steps(168);  // 2.8 s on to the final point
  EXPECT_TRUE(near(cus->position(), counter->cusTar->child(0)->position()));
  EXPECT_FALSE(cus->activeSelf()) << "switched off at the end of its walk";
  steps(11);
  EXPECT_TRUE(cus);
  steps(1);  // 9 s after the check-in
  EXPECT_FALSE(cus);
}

TEST_F(Arrivals, the_bag_flies_over_the_counter_and_back_to_its_passenger) {
  stop->ComeCus(1);
  ASSERT_GT(untilWaiting(), 0);
  game::AICus* cus = waiting();
  engine::GameObject& bag = *cus->bags[static_cast<std::size_t>(cus->insNum)];
  engine::GameObject* root = bag.parent();
  const glm::vec3 local = bag.localPosition();
  checkIn();
  EXPECT_EQ(bag.parent(), nullptr) << "travels on its own";
  steps(75);  // 1.25 s
  // Back on its passenger, who walked on a little in the same update.
  EXPECT_TRUE(near(bag.position(), glm::vec3(2.5f, 1, 9), 0.05f));
  EXPECT_EQ(bag.parent(), root);
  steps(30);
  EXPECT_TRUE(near(bag.localPosition(), local));
}

TEST_F(Arrivals, every_variant_wears_its_own_bag_and_only_the_first_holds_it_out) {
  std::set<int> seen;
  for (int i = 0; i < 40; ++i) {
    manager->InsCus(0, *stop->gameObject().child(0));
    game::AICus* cus = manager->cusLists[0].back().get();
    seen.insert(cus->insNum);
    engine::GameObject* variants = cus->gameObject().child(0);
    for (std::size_t v = 0; v < variants->childCount(); ++v)
      EXPECT_EQ(variants->child(v)->activeSelf(), static_cast<int>(v) == cus->insNum);
    EXPECT_EQ(cus->anm.get(), variants->child(static_cast<std::size_t>(cus->insNum))->getComponent<engine::Animator>());
    EXPECT_EQ(cus->anm->getBool("Bag"), cus->insNum == 0);
    EXPECT_TRUE(cus->bags[static_cast<std::size_t>(cus->insNum)]->isDescendantOf(*variants->child(static_cast<std::size_t>(cus->insNum))));
  }
  EXPECT_EQ(seen.size(), 4u);
}

}  // namespace

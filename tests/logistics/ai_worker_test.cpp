#include "logistics/ai_worker.h"

#include <gtest/gtest.h>

#include "logistics/ai_normal.h"
#include "logistics/fuel_site_fixture.h"

using namespace game;
using testing_support::FuelSite;

namespace {

class Workers : public FuelSite {
 protected:
  // Hires the worker, then stops the belt so that only the test lays barrels.
  void hire(int level) {
    setLevel(LevelUpName::carrier, level);
    steps(1);
    conveyor->gameObject().setActive(false);
  }
  engine::GameObject& holder() { return *worker->Hand(); }
  float distanceOnFloor(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }
};

TEST_F(Workers, the_carrier_level_sets_how_many_barrels_a_trip_carries) {
  for (int level = 1; level <= 3; ++level) {
    begin();
    pile(*get, 4);
    hire(level);
    EXPECT_EQ(worker->maxNum, level);
    // 5 s of walking, then one barrel per 11 counted stays: it leaves with `level` barrels.
    for (int i = 0; i < 60 * 12 && worker->state == 0; ++i) steps(1);
    EXPECT_EQ(worker->state, 1) << "level " << level;
    EXPECT_EQ(worker->HandNum(), level);
  }
}

TEST_F(Workers, picked_up_barrels_sit_half_a_unit_high_until_the_stack_is_laid_out) {
  engine::GameObject& a = barrel();
  engine::GameObject& b = barrel();
  worker->maxNum = 2;
  worker->GetItem(&a);
  worker->GetItem(&b);
  steps(35);
  EXPECT_NEAR(a.localPosition().y, 1.5f, 1e-4f);
  EXPECT_NEAR(b.localPosition().y, 2.4f, 1e-4f);
  EXPECT_EQ(worker->PutItem(ItemType::oil), &b);
  b.setParent(nullptr, true);
  steps(40);
  EXPECT_NEAR(a.localPosition().y, 1.0f, 1e-4f);
  EXPECT_EQ(world->haptics().pulseCount(), 1);  // only the HUD's first pulse: workers ask for none
}

TEST_F(Workers, walks_take_five_seconds_in_a_straight_line_to_near_the_station) {
  hire(1);
  const glm::vec3 from = worker->gameObject().position();
  const glm::vec3 station = get->gameObject().position();
  steps(150);
  const glm::vec3 half = worker->gameObject().position();
  EXPECT_TRUE(worker->anml->getBool("WorkerMove"));
  steps(150);
  const glm::vec3 end = worker->gameObject().position();
  EXPECT_FALSE(worker->anml->getBool("WorkerMove"));
  EXPECT_LE(std::abs(end.x - station.x), 0.5f);
  EXPECT_LE(std::abs(end.z - station.z), 0.5f);
  // Linear: half the time, half the way.
  EXPECT_LT(glm::distance(half, (from + end) * 0.5f), 0.01f);
  // It faces where it went.
  const glm::vec3 f = worker->gameObject().forward();
  EXPECT_GT(glm::dot(glm::normalize(glm::vec2(f.x, f.z)), glm::normalize(glm::vec2(end.x - from.x, end.z - from.z))), 0.999f);
}

TEST_F(Workers, a_new_walk_replaces_the_one_still_running) {
  hire(1);
  steps(60);  // a second into the walk to Get
  engine::GameObject& carried = barrel();
  worker->GetItem(&carried);
  steps(2);  // full: it turns round for Put
  const glm::vec3 turned = worker->gameObject().position();
  steps(60);
  const glm::vec3 oneSecond = worker->gameObject().position();
  steps(60);
  const glm::vec3 twoSeconds = worker->gameObject().position();
  // Straight and steady from where it turned, towards Put.
  EXPECT_LT(glm::distance(oneSecond - turned, twoSeconds - oneSecond), 1e-3f);
  EXPECT_GT(twoSeconds.z, turned.z + 1.0f);
  // The barrel's moves are over; of the walks only the new one is left (its timer and its move).
  EXPECT_EQ(world->tweens().killTweensOf(carried.lifeRef()), 0u);
  EXPECT_EQ(world->tweens().killTweensOf(worker->gameObject().lifeRef()), 2u);
}

TEST_F(Workers, the_worker_waits_loaded_at_a_full_put_and_empty_at_an_empty_get) {
  setLevel(LevelUpName::oilCapacity, 0);
  hire(2);
  steps(310);  // at Get, nothing to take
  EXPECT_EQ(worker->state, 0);
  EXPECT_LE(distanceOnFloor(worker->gameObject().position(), get->gameObject().position()), 0.71f);
  pile(*get, 1);
  steps(120);
  EXPECT_EQ(worker->HandNum(), 1);
  EXPECT_EQ(worker->state, 0);  // not full yet: it stays
  pile(*get, 1);
  steps(60);
  EXPECT_EQ(worker->state, 1);
  feeder->control = nullptr;  // nothing leaves Put
  pile(*put, 4);             // full before it arrives
  steps(60 * 8);
  EXPECT_EQ(worker->state, 1);
  EXPECT_EQ(worker->HandNum(), 2);
  EXPECT_LE(distanceOnFloor(worker->gameObject().position(), put->gameObject().position()), 0.71f);
  put->gameObject().child(3)->setParent(nullptr, true);  // room for one
  steps(60);
  EXPECT_EQ(put->Held(), 4);
  EXPECT_EQ(worker->HandNum(), 1);
  EXPECT_EQ(worker->state, 1);
}

TEST(Walker, walks_until_within_reach_then_faces_its_look_point_on_every_step) {
  engine::World world;
  auto& o = world.createObject("Walker");
  auto& agent = o.addComponent<engine::NavAgent>();
  auto& anm = o.addComponent<engine::Animator>();
  struct Counting : AINormal {
    int arrivals = 0;
    void Arrived() override { ++arrivals; }
  };
  auto& walker = o.addComponent<Counting>();
  walker.anm = &anm;
  world.createSubtree(o);
  EXPECT_FLOAT_EQ(agent.stoppingDistance, 1.75f);
  walker.SetTarPos({0, 0, 10});
  EXPECT_EQ(walker.lookPos, glm::vec3(0, 0, 12));
  EXPECT_TRUE(anm.getBool("Walk"));
  EXPECT_TRUE(walker.waitNav);
  for (int i = 0; i < 200 && !walker.collect; ++i) world.step(0.02f);
  EXPECT_TRUE(walker.collect);
  EXPECT_FALSE(anm.getBool("Walk"));
  const int first = walker.arrivals;
  world.step(0.02f);
  world.step(0.02f);
  EXPECT_EQ(walker.arrivals, first + 2);
  EXPECT_GT(o.forward().z, 0.999f);
  walker.SetTarPos({0, 0, 0}, true);
  EXPECT_EQ(walker.lookPos, glm::vec3(0, 0, -6));
  anm.setBool("Car", true);
  walker.SetTarPos({0, 0, 0});
  EXPECT_EQ(walker.lookPos, glm::vec3(100, 0, 2));
  walker.TakeOver();
  EXPECT_NE(world.log().lines().back().find("tar:"), std::string::npos);
  EXPECT_NE(world.log().lines().back().find(" dis:"), std::string::npos);
}

}  // namespace

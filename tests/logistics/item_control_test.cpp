/*
 * Drives ItemControl's moves and its switch of looks on bare items in a private engine world, with
 * no game level loaded. A test starts a move with ChangePos, then steps the world by hand and
 * compares positions, rotations or tween states. The step size decides how finely a path is
 * sampled, so arc peaks are looked for in 2 ms frames. End points are compared after slightly more
 * than the move's duration, so that its last step has surely run.
 */
#include "logistics/item_control.h"

#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include "platform/engine.h"

using namespace game;

namespace {

class Items : public ::testing::Test {
 protected:
  engine::GameObject& item(glm::vec3 at, engine::GameObject* parent = nullptr) {
    auto& o = world.createObject("Item", parent);
    o.setLocalPosition(at);
    o.addComponent<ItemControl>();
    return o;
  }
  static ItemControl& ic(engine::GameObject& o) { return *o.getComponent<ItemControl>(); }

  // Steps in small frames for `seconds`, returning the least distance of `o`'s position (local or
  // world) to `point` seen along the way.
  float closestApproach(engine::GameObject& o, glm::vec3 point, float seconds, bool local) {
    float best = 1e9f;
    for (float t = 0.0f; t < seconds; t += 0.002f) {
      world.step(0.002f);
      best = std::min(best, glm::distance(local ? o.localPosition() : o.position(), point));
    }
    return best;
  }

  engine::World world;
};

TEST_F(Items, an_arc_passes_two_units_above_the_midpoint_of_its_space) {
  auto& free = item({0, 1, 0});
  // Midpoint (1, 1, 0) raised by two gives the (1, 3, 0) looked for below.
  ic(free).ChangePos({2, 1, 0}, 1.0f, false);
  EXPECT_LT(closestApproach(free, {1, 3, 0}, 1.05f, false), 0.01f);
  EXPECT_LT(glm::distance(free.position(), glm::vec3(2, 1, 0)), 1e-4f);

  // Local: "above" is along the parent's y axis, here lying along world -x.
  auto& parent = world.createObject("Holder");
  parent.setPosition({10, 0, 0});
  parent.setEulerAngles({0, 0, 90});
  auto& held = item({0, 1, 0}, &parent);
  ic(held).ChangePos({2, 1, 0}, 1.0f, true);
  EXPECT_LT(closestApproach(held, {1, 3, 0}, 1.05f, true), 0.01f);
  // The 90 degree turn maps local (2, 1, 0) to (-1, 2, 0), then the holder's x of 10 is added.
  EXPECT_LT(glm::distance(held.position(), glm::vec3(10 - 1, 2, 0)), 1e-4f);
}

TEST_F(Items, a_second_move_starts_its_arc_where_the_first_left_the_item) {
  auto& o = item({0, 0, 0});
  ic(o).ChangePos({4, 0, 0}, 1.0f, false);
  // Copied first, because the next ChangePos can put another tween in `tweener`.
  const engine::Tween first = ic(o).tweener;
  for (int i = 0; i < 20; ++i) world.step(1.0f / 60.0f);
  const glm::vec3 mid = o.position();
  ASSERT_GT(mid.x, 0.5f);
  ic(o).ChangePos({mid.x, 0, 6}, 1.0f, false);
  EXPECT_FALSE(first.isActive());
  EXPECT_EQ(o.position(), mid);  // killing leaves the item where it was
  // The start height counts: mid.y is already lifted by the first arc, and half of it goes into
  // the new peak.
  EXPECT_LT(closestApproach(o, (mid + glm::vec3(mid.x, 0, 6)) * 0.5f + glm::vec3(0, 2, 0), 1.05f, false), 0.01f);
  EXPECT_LT(glm::distance(o.position(), glm::vec3(mid.x, 0, 6)), 1e-4f);
}

TEST_F(Items, a_straight_move_turns_the_item_upright_in_the_same_time) {
  auto& o = item({0, 0.5f, 0});
  o.setLocalEulerAngles({0, 90, 30});
  ic(o).ChangePos({3, 0.5f, 0}, 0.5f, true, false);
  float highest = 0.0f;
  // 15 frames are 0.25 s, half of the move; the 16 further on bring it to 0.517 s, just past the
  // end.
  for (int i = 0; i < 15; ++i) {
    world.step(1.0f / 60.0f);
    highest = std::max(highest, o.localPosition().y);
  }
  EXPECT_FLOAT_EQ(highest, 0.5f);  // no arc
  EXPECT_GT(glm::angle(o.localRotation()), 0.05f);  // still turning half way
  for (int i = 0; i < 16; ++i) world.step(1.0f / 60.0f);
  EXPECT_LT(glm::angle(o.localRotation()), 1e-3f);
  EXPECT_LT(glm::distance(o.localPosition(), glm::vec3(3, 0.5f, 0)), 1e-4f);
}

TEST_F(Items, waypoints_are_followed_in_the_parents_space) {
  auto& parent = world.createObject("Holder");
  parent.setPosition({0, 0, 5});
  auto& o = item({0, 0, 0}, &parent);
  ic(o).ChangePos(std::vector<glm::vec3>{{0, 0, 0}, {0, 4, 0}, {2, 4, 0}}, 1.0f, true);
  EXPECT_LT(closestApproach(o, {0, 4, 0}, 1.05f, true), 0.01f);
  EXPECT_LT(glm::distance(o.position(), glm::vec3(2, 4, 5)), 1e-4f);
}

TEST_F(Items, destroying_an_item_mid_move_ends_its_tweens_quietly) {
  auto& o = item({0, 0, 0});
  o.setLocalEulerAngles({0, 45, 0});
  ic(o).ChangePos({2, 0, 0}, 1.0f, false);
  ic(o).ChangePos({0, 0, 2}, 1.0f, false, false);
  world.step(1.0f / 60.0f);
  world.destroy(o);
  for (int i = 0; i < 3; ++i) world.step(1.0f / 60.0f);
  EXPECT_EQ(world.tweens().activeCount(), 0u);
}

TEST_F(Items, change_type_shows_only_the_look_of_that_kind) {
  auto& o = item({0, 0, 0});
  world.createObject("OilLook", &o).setActive(false);
  world.createObject("Other", &o);
  ic(o).ChangeType(ItemType::oil);
  EXPECT_TRUE(o.child(0)->activeSelf());
  EXPECT_FALSE(o.child(1)->activeSelf());
  // With two looks there is none for 5, so both go dark, yet the value is still stored.
  ic(o).ChangeType(static_cast<ItemType>(5));
  EXPECT_FALSE(o.child(0)->activeSelf());
  EXPECT_FALSE(o.child(1)->activeSelf());
  EXPECT_EQ(static_cast<int>(ic(o).type), 5);
}

}  // namespace

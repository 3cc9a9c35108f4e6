#include "platform/navigation.h"

#include <gtest/gtest.h>

#include "platform/nav_agent.h"
#include "platform/object_tweens.h"
#include "platform/world.h"

using namespace engine;

namespace {

// An axis-aligned box on the floor, switched on and off by hand.
struct Box : NavObstacle {
  glm::vec2 lo, hi;
  bool standing = true;
  Box(glm::vec2 a, glm::vec2 b) : lo(a), hi(b) {}
  bool navOutline(std::array<glm::vec2, 4>& c) const override {
    if (!standing) return false;
    c = {lo, glm::vec2(hi.x, lo.y), hi, glm::vec2(lo.x, hi.y)};
    return true;
  }
  bool holds(glm::vec3 p) const { return p.x > lo.x + 1e-3f && p.x < hi.x - 1e-3f && p.z > lo.y + 1e-3f && p.z < hi.y - 1e-3f; }
};

float lengthOf(glm::vec3 from, const std::vector<glm::vec3>& way) {
  float len = 0.0f;
  for (const glm::vec3 p : way) {
    len += glm::distance(glm::vec2(from.x, from.z), glm::vec2(p.x, p.z));
    from = p;
  }
  return len;
}

// Every leg of the way is clear of the obstacles, and so is every corner it turns at.
void expectClearWay(Navigation& nav, glm::vec3 from, const std::vector<glm::vec3>& way) {
  for (const glm::vec3 to : way) {
    EXPECT_TRUE(nav.clear(from, to)) << "leg to " << to.x << ", " << to.z;
    EXPECT_FALSE(nav.blocked(to));
    from = to;
  }
}

}  // namespace

TEST(Navigation, finds_the_shortest_way_round_what_stands_between) {
  // A wall across x = 0 from z -3 to 3 (0.4 thick); a second box that closes the wall's top end,
  // so the way goes round its foot.
  struct Case {
    const char* name;
    glm::vec3 from, to;
    bool closeTop;
    float shortest;  // length of the way round (0: straight)
  };
  // (-2, z) to the wall's near corner, along its end, and down to (2, z): the corners stand the
  // clearance off the wall's outline.
  const float e = 0.2f + Navigation::kCornerClearance, end = 3.0f + Navigation::kCornerClearance;
  const auto around = [&](float z) { return 2.0f * std::hypot(2.0f - e, end - z) + 2.0f * e; };
  const float round = around(0.0f);
  const Case cases[] = {
      {"nothing in between", {-2, 0, 5}, {2, 0, 5}, false, 0.0f},
      {"a wall between: round one end", {-2, 0, 0}, {2, 0, 0}, false, round},
      {"that end closed: round the other", {-2, 0, 0.5f}, {2, 0, 0.5f}, true, around(-0.5f)},
      {"the way back alike", {2, 0, 0}, {-2, 0, 0}, false, round},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Navigation nav;
    Box wall({-0.2f, -3.0f}, {0.2f, 3.0f});
    Box top({-3.0f, 3.0f}, {3.0f, 4.0f});
    nav.add(wall);
    if (c.closeTop) nav.add(top);
    const auto way = nav.route(c.from, c.to);
    ASSERT_FALSE(way.empty());
    EXPECT_EQ(way.back(), c.to);
    if (c.shortest == 0.0f) {
      EXPECT_EQ(way.size(), 1u);
      continue;
    }
    EXPECT_GE(way.size(), 2u);
    // The corners it turns at lie just outside the wall (and the closing box), never in them.
    for (const glm::vec3 p : way) EXPECT_FALSE(wall.holds(p) || (c.closeTop && top.holds(p)));
    expectClearWay(nav, c.from, way);
    EXPECT_NEAR(lengthOf(c.from, way), c.shortest, 1e-3f);
    if (c.closeTop) {
      EXPECT_LT(way.front().z, 0.0f) << "round the open foot";
    }
  }
}

TEST(Navigation, ends_inside_a_margin_step_out_and_in_and_a_closed_off_goal_is_walked_straight_at) {
  Navigation nav;
  Box wall({-0.2f, -3.0f}, {0.2f, 3.0f});
  nav.add(wall);
  // Standing in the wall's margin (its outline is grown by a walker's half width): the way
  // starts with the short step out of it on its own side, then goes round.
  {
    const auto way = nav.route({-0.1f, 0, 0}, {2, 0, 0});
    ASSERT_GE(way.size(), 3u);
    EXPECT_LT(way.front().x, -0.2f);
    EXPECT_NEAR(way.front().z, 0.0f, 1e-4f);
    EXPECT_EQ(way.back(), glm::vec3(2, 0, 0));
  }
  // A goal in the margin: reached by the step in from its near side.
  {
    const auto way = nav.route({-2, 0, 0}, {0.1f, 0, 0});
    ASSERT_GE(way.size(), 3u);
    EXPECT_GT(way[way.size() - 2].x, 0.2f);
    EXPECT_EQ(way.back(), glm::vec3(0.1f, 0, 0));
  }
  // Moving along inside one margin: straight.
  EXPECT_EQ(nav.route({0.1f, 0, -1}, {0.1f, 0, 1}).size(), 1u);
  // A goal closed in on every side: no way round, so straight at it as without obstacles.
  Box a({4, -1}, {6, -0.8f}), b({4, 0.8f}, {6, 1}), c({4, -1}, {4.2f, 1}), d({5.8f, -1}, {6, 1});
  for (Box* box : {&a, &b, &c, &d}) nav.add(*box);
  const auto way = nav.route({-2, 0, 0}, {5, 0, 0});
  EXPECT_EQ(way.size(), 1u);
}

TEST(Navigation, follows_obstacles_switched_on_and_off_and_builds_its_corners_only_then) {
  Navigation nav;
  Box wall({-0.2f, -3.0f}, {0.2f, 3.0f});
  nav.add(wall);
  EXPECT_GT(nav.route({-2, 0, 0}, {2, 0, 0}).size(), 1u);
  EXPECT_EQ(nav.rebuilds(), 1);
  for (int i = 0; i < 5; ++i) nav.route({-2, 0, static_cast<float>(i) * 0.1f}, {2, 0, 0});
  EXPECT_EQ(nav.rebuilds(), 1) << "nothing changed";
  EXPECT_EQ(nav.searches(), 6);
  wall.standing = false;
  EXPECT_EQ(nav.route({-2, 0, 0}, {2, 0, 0}).size(), 1u);
  EXPECT_EQ(nav.rebuilds(), 2);
  wall.standing = true;
  wall.lo.y = -10.0f;  // moved: grown past the old foot
  const auto way = nav.route({-2, 0, 0}, {2, 0, 0});
  EXPECT_GT(way.front().z, 2.9f) << "round the top now";
  nav.remove(wall);
  EXPECT_EQ(nav.route({-2, 0, 0}, {2, 0, 0}).size(), 1u);
  EXPECT_EQ(nav.obstacleCount(), 0u);
}

// Walkers on game time: a navigation agent and a tweened walk, each to a target behind a wall.
TEST(Navigation, walkers_go_round_a_block_to_a_target_behind_it) {
  for (const bool tweened : {false, true}) {
    SCOPED_TRACE(tweened ? "tweenWalk" : "NavAgent");
    World w;
    Box wall({-0.5f, 1.0f}, {0.5f, 5.0f});  // across the way from the start to the target
    Box post({-3.0f, 3.0f}, {-2.5f, 3.5f});  // not in the way: never visited
    w.navigation().add(wall);
    w.navigation().add(post);
    GameObject& o = w.createObject("Walker");
    o.setPosition({0, 0, 0});
    const glm::vec3 target(0, 0, 6);
    if (tweened) {
      tweenWalk(o, target, 3.0f);
    } else {
      auto& agent = o.addComponent<NavAgent>();
      agent.setDestination(target);
      EXPECT_GT(agent.remainingDistance(), 6.2f) << "the way round is longer than the straight line";
    }
    bool inside = false;
    float widest = 0.0f;
    for (int frame = 0; frame < 400; ++frame) {
      w.step();
      inside = inside || wall.holds(o.position()) || post.holds(o.position());
      widest = std::max(widest, std::abs(o.position().x));
    }
    EXPECT_FALSE(inside);
    EXPECT_GT(widest, 0.5f) << "it went round";
    EXPECT_LT(glm::distance(o.position(), target), 1e-3f);
    // It faces the way it walked last: on to +z, round the wall's far corner.
    EXPECT_GT(glm::dot(o.forward(), glm::vec3(0, 0, 1)), 0.5f);
  }
}

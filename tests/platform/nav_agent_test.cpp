/*
 * Tests an agent that walks in a straight line to its destination, one world step at a time. Each
 * test sets a destination, calls step on the world and reads back position, heading, velocity and
 * remaining distance. The expected numbers follow from a step of 1/60 s and the default speeds of
 * 3.5 units and 720 degrees per second, so changing a default or the step length breaks them. The
 * last test loads the same settings from level data through the component registry.
 */
#include "platform/nav_agent.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/registry.h"
#include "platform/world.h"

using namespace engine;

namespace {

// The order of the members matters: they are initialized from top to bottom, and both references
// point to things created through the world above them.
struct AgentScene {
  World w;
  GameObject& o = w.createObject("Worker");
  NavAgent& agent = o.addComponent<NavAgent>();
};

// Heading on the floor in degrees, 0 along +z and 90 along +x, which is why x comes first in
// atan2.
float yawDegrees(const GameObject& o) {
  const glm::vec3 f = o.forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

}  // namespace

TEST(NavAgent, walks_straight_on_the_floor_and_stops_inside_the_stopping_distance) {
  AgentScene s;
  s.o.setPosition({0, 0.5f, 0});
  s.agent.stoppingDistance = 1.0f;
  EXPECT_FALSE(s.agent.hasPath());
  EXPECT_EQ(s.agent.remainingDistance(), 0.0f);
  s.agent.setDestination({6, 3, 8});  // 10 units away on the floor; its height is ignored
  EXPECT_TRUE(s.agent.hasPath());
  EXPECT_NEAR(s.agent.remainingDistance(), 10.0f, 1e-5f);

  float last = s.agent.remainingDistance();
  int frames = 0;
  // The frame cap ends the loop if the agent never arrives, so the test fails instead of hanging.
  while (s.agent.remainingDistance() > 1.0f && frames < 1000) {
    s.w.step();
    ++frames;
    const float now = s.agent.remainingDistance();
    EXPECT_NEAR(last - now, 3.5f / 60.0f, 1e-4f) << "frame " << frames;
    EXPECT_NEAR(glm::length(s.agent.velocity()), 3.5f, 1e-3f);
    last = now;
  }
  // 9 units at 3.5 units/s take 154.3 frames of 1/60 s.
  EXPECT_EQ(frames, 155);
  EXPECT_LE(s.agent.remainingDistance(), 1.0f);
  // The agent stops at the first step that crosses the limit, so it overshoots by less than one
  // step: 155 steps cover 9.042 units and leave 0.958, above the bound of 0.942.
  EXPECT_GT(s.agent.remainingDistance(), 1.0f - 3.5f / 60.0f);
  EXPECT_EQ(s.o.position().y, 0.5f);
  // On the line from the start to the destination.
  EXPECT_NEAR(s.o.position().x / s.o.position().z, 6.0f / 8.0f, 1e-4f);

  const glm::vec3 arrived = s.o.position();
  for (int i = 0; i < 30; ++i) s.w.step();
  EXPECT_EQ(s.o.position(), arrived);
  EXPECT_EQ(s.agent.velocity(), glm::vec3(0.0f));
  EXPECT_NEAR(yawDegrees(s.o), glm::degrees(std::atan2(6.0f, 8.0f)), 0.01f);
}

TEST(NavAgent, turns_towards_its_way_at_angular_speed) {
  AgentScene s;
  s.agent.setDestination({0, 0, -20});  // straight behind: a half turn
  s.w.step();
  // One step turns 720 / 60 = 12 degrees. The absolute value is used because a half turn may go
  // either way round.
  EXPECT_NEAR(std::abs(yawDegrees(s.o)), 720.0f / 60.0f, 0.01f);
  EXPECT_NEAR(s.o.position().z, -3.5f / 60.0f, 1e-5f);  // it walks while it turns
  for (int i = 0; i < 14; ++i) s.w.step();
  EXPECT_NEAR(std::abs(yawDegrees(s.o)), 180.0f, 0.01f);  // 180 degrees at 720/s: 15 frames
  EXPECT_NEAR(glm::distance(s.o.forward(), glm::vec3(0, 0, -1)), 0.0f, 1e-4f);
}

TEST(NavAgent, holds_still_with_time_scale_zero_or_when_stopped) {
  for (bool byTimeScale : {true, false}) {
    SCOPED_TRACE(byTimeScale ? "time scale 0" : "isStopped");
    AgentScene s;
    s.agent.setDestination({10, 0, 0});
    // One step first, so that the agent is moving and the zero velocity below is a real change.
    s.w.step();
    const glm::vec3 at = s.o.position();
    const float left = s.agent.remainingDistance();
    if (byTimeScale) s.w.setTimeScale(0.0f);
    else s.agent.isStopped = true;
    for (int i = 0; i < 20; ++i) s.w.step();
    EXPECT_EQ(s.o.position(), at);
    // The destination is kept while holding still, which lets the agent walk on once released.
    EXPECT_EQ(s.agent.remainingDistance(), left);
    EXPECT_EQ(s.agent.velocity(), glm::vec3(0.0f));
    if (byTimeScale) s.w.setTimeScale(1.0f);
    else s.agent.isStopped = false;
    s.w.step();
    EXPECT_LT(s.agent.remainingDistance(), left);
  }
}

TEST(NavAgent, a_new_destination_redirects_and_reset_forgets) {
  AgentScene s;
  s.agent.setDestination({10, 0, 0});
  for (int i = 0; i < 10; ++i) s.w.step();
  // The new destination has the agent's current x, so the way there runs along z alone. Any drift
  // in x would mean that the old direction still has an effect.
  s.agent.setDestination({s.o.position().x, 0, 5});
  EXPECT_NEAR(s.agent.remainingDistance(), 5.0f, 1e-4f);
  const float x = s.o.position().x;
  s.w.step();
  EXPECT_NEAR(s.o.position().x, x, 1e-5f);
  EXPECT_NEAR(s.agent.remainingDistance(), 5.0f - 3.5f / 60.0f, 1e-4f);
  s.agent.resetPath();
  EXPECT_FALSE(s.agent.hasPath());
  EXPECT_EQ(s.agent.remainingDistance(), 0.0f);
  const glm::vec3 at = s.o.position();
  s.w.step();
  EXPECT_EQ(s.o.position(), at);
}

TEST(NavAgent, level_data_sets_speeds_and_stopping_distance) {
  ComponentRegistry r;
  registerNavigationComponents(r);
  const KindInfo* kind = r.find("NavAgent");
  ASSERT_NE(kind, nullptr);
  auto made = kind->make();
  auto& agent = static_cast<NavAgent&>(*made);
  EXPECT_EQ(agent.speed, 3.5f);
  EXPECT_EQ(agent.angularSpeed, 720.0f);
  // Turns every load error into a test failure and ignores references to be resolved later, which
  // these plain number fields do not need.
  struct NoIssues : LoadContext {
    void error(const std::string& m) override { ADD_FAILURE() << m; }
    void resolveLater(std::string, std::function<std::string(GameObject*)>) override {}
  } ctx;
  // A whole number in the data must load into a float field as well.
  kind->field("speed")->load(agent, Json(2), ctx);
  kind->field("stoppingDistance")->load(agent, Json(1.75), ctx);
  kind->field("angularSpeed")->load(agent, Json(120), ctx);
  EXPECT_EQ(agent.speed, 2.0f);
  EXPECT_EQ(agent.stoppingDistance, 1.75f);
  EXPECT_EQ(agent.angularSpeed, 120.0f);
}

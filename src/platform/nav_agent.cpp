/*
 * Walks an object over the floor along a route and turns it to face its way. setDestination asks
 * for the route once; each onFrame then spends one frame's stride on it, erasing corners as they
 * are reached, so the front of way_ is the next point to walk to. Distances and steps drop y,
 * which keeps the object's height.
 */
#include "platform/nav_agent.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "platform/navigation.h"
#include "platform/registry.h"
#include "platform/world.h"

namespace engine {

namespace {

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// Heading of a floor direction in radians, 0 along +z, growing towards +x (a turn about +y).
float heading(glm::vec3 dir) { return std::atan2(dir.x, dir.z); }

// Brings an angle into [-pi, pi). fmod keeps its input's sign, so a negative remainder needs a
// full turn added.
float wrapAngle(float a) {
  constexpr float pi = glm::pi<float>();
  a = std::fmod(a + pi, 2.0f * pi);
  if (a < 0.0f) a += 2.0f * pi;
  return a - pi;
}

}  // namespace

void NavAgent::setDestination(glm::vec3 target) {
  destination_ = target;
  hasPath_ = true;
  way_ = world().navigation().route(gameObject().position(), target);
}

void NavAgent::resetPath() {
  hasPath_ = false;
  way_.clear();
  velocity_ = glm::vec3(0.0f);
}

float NavAgent::remainingDistance() const {
  if (!hasPath_ || way_.empty()) return 0.0f;
  float left = glm::length(flat(way_.front() - gameObject().position()));
  for (std::size_t i = 1; i < way_.size(); ++i) left += glm::length(flat(way_[i] - way_[i - 1]));
  return left;
}

void NavAgent::onFrame() {
  // Cleared before the early returns, so a standing agent reports zero.
  velocity_ = glm::vec3(0.0f);
  const float dt = world().deltaTime();
  if (!hasPath_ || isStopped || dt <= 0.0f) return;
  GameObject& o = gameObject();
  const float left = remainingDistance();
  if (left <= stoppingDistance || left < 1e-6f) return;

  // This frame's stride, carried on round every corner it reaches.
  float stride = std::min(std::max(speed, 0.0f) * dt, left);
  const glm::vec3 start = o.position();
  glm::vec3 dir(0.0f);
  while (stride > 0.0f && !way_.empty()) {
    const glm::vec3 toGo = flat(way_.front() - o.position());
    const float dist = glm::length(toGo);
    if (dist > 1e-6f) dir = toGo / dist;
    // The last point stays in way_, and min stops the step at it. With stride 0.5 and a corner 0.2
    // away, 0.3 is left for the next leg.
    if (dist > stride || way_.size() == 1) {
      o.translate(dir * std::min(stride, dist));
      break;
    }
    o.translate(toGo);
    stride -= dist;
    way_.erase(way_.begin());
  }
  if (glm::length(dir) < 1e-6f) return;
  // Net displacement, so rounding a corner can give less than speed.
  velocity_ = flat(o.position() - start) / dt;

  // Turn about the vertical towards the walking direction, the shorter way round.
  const float current = heading(flat(o.forward()));
  const float wanted = heading(dir);
  const float maxTurn = glm::radians(std::max(angularSpeed, 0.0f)) * dt;
  // From 170 to -170 degrees the raw difference is -340, which wraps to 20.
  const float diff = wrapAngle(wanted - current);
  const float turned = current + std::clamp(diff, -maxTurn, maxTurn);
  o.setRotation(glm::angleAxis(turned, glm::vec3(0.0f, 1.0f, 0.0f)));
}

void registerNavigationComponents(ComponentRegistry& r) {
  r.add<NavAgent>("NavAgent")
      .field("speed", &NavAgent::speed)
      .field("stoppingDistance", &NavAgent::stoppingDistance)
      .field("angularSpeed", &NavAgent::angularSpeed);
}

}  // namespace engine

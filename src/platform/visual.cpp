#include "platform/visual.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/world.h"

namespace engine {

std::optional<glm::vec2> Camera::worldToScreen(glm::vec3 point, glm::vec2 screen) const {
  // The view looks along the object's +z with its +x to the right, as the renderer sets it up.
  const glm::mat4 m = gameObject().worldMatrix();
  const glm::vec3 eye(m[3]);
  const glm::vec3 forward = glm::normalize(glm::vec3(m[2]));
  const glm::vec3 right = glm::normalize(glm::vec3(m[0]) - forward * glm::dot(glm::vec3(m[0]), forward));
  const glm::vec3 up = glm::cross(forward, right);
  const glm::vec3 d = point - eye;
  const float depth = glm::dot(d, forward);
  if (depth <= 1e-4f) return std::nullopt;
  const float aspect = screen.y > 0.0f ? screen.x / screen.y : 1.0f;
  float sx, sy;  // -1..1 across the screen, y up
  if (orthographic) {
    const float h = std::max(orthographicSize, 0.01f);
    sx = glm::dot(d, right) / (h * aspect);
    sy = glm::dot(d, up) / h;
  } else {
    const float t = std::tan(glm::radians(std::clamp(fieldOfView, 1.0f, 179.0f)) * 0.5f);
    sx = glm::dot(d, right) / (depth * t * aspect);
    sy = glm::dot(d, up) / (depth * t);
  }
  return glm::vec2((sx + 1.0f) * 0.5f * screen.x, (1.0f - sy) * 0.5f * screen.y);
}

SquashStretch::SquashStretch() { bindAction("Play", [this] { Play(); }); }

void SquashStretch::Play() { t_ = 0.0f; }

glm::vec3 SquashStretch::drawnScale() const {
  if (t_ < 0.0f || duration <= 0.0f) return glm::vec3(1.0f);
  const float x = t_ / duration;
  // A damped wobble of one and a half swings: down, up, a little down, still. The volume stays
  // about the same, so the sides bulge as the height drops.
  const float wobble = -amount * std::exp(-4.0f * x) * std::sin(3.0f * glm::pi<float>() * x) * (1.0f - x);
  const float height = 1.0f + wobble;
  const float side = 1.0f / std::sqrt(std::max(height, 0.2f));
  return {side, height, side};
}

void SquashStretch::onFrame() {
  if (t_ < 0.0f) return;
  t_ += world().deltaTime();
  if (t_ >= duration) t_ = -1.0f;
}

}  // namespace engine

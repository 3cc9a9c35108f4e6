#include "player/floor_area.h"

#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>

#include "platform/object.h"

namespace game {

FloorArea::~FloorArea() { std::erase(areas, this); }

bool FloorArea::Contains(glm::vec3 world) const {
  const engine::GameObject& o = gameObject();
  if (!o.activeInHierarchy()) return false;
  const glm::vec3 local = glm::vec3(glm::inverse(o.worldMatrix()) * glm::vec4(world, 1.0f));
  const glm::vec3 scale = glm::max(glm::abs(o.lossyScale()), glm::vec3(1e-4f));
  const float x = 0.5f - margin / scale.x, z = 0.5f - margin / scale.z;
  return std::abs(local.x) <= x && std::abs(local.z) <= z;
}

bool FloorArea::OnFloor(glm::vec3 p) {
  return std::any_of(areas.begin(), areas.end(), [&](const FloorArea* a) { return a->Contains(p); });
}

bool FloorArea::Free(glm::vec3 p) { return (areas.empty() || OnFloor(p)) && !FloorBlock::Blocked(p); }

glm::vec3 FloorArea::Walk(glm::vec3 from, glm::vec3 step) {
  const glm::vec3 to = from + step;
  // No floor in the level (a test scene), or a player already off it or inside a block (put
  // there by the level): walking is free, so no one is stuck.
  if (Free(to) || !Free(from)) return to;
  for (const glm::vec3 part : {glm::vec3(step.x, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, step.z)}) {
    if (Free(from + part)) return from + part;
  }
  return from;
}

FloorBlock::~FloorBlock() { std::erase(blocks, this); }

bool FloorBlock::Contains(glm::vec3 world) const {
  const engine::GameObject& o = gameObject();
  if (!o.activeInHierarchy()) return false;
  const glm::vec3 local = glm::vec3(glm::inverse(o.worldMatrix()) * glm::vec4(world, 1.0f));
  const glm::vec3 scale = glm::max(glm::abs(o.lossyScale()), glm::vec3(1e-4f));
  const float x = 0.5f + margin / scale.x, z = 0.5f + margin / scale.z;
  return std::abs(local.x) < x && std::abs(local.z) < z;
}

bool FloorBlock::Blocked(glm::vec3 p) {
  return std::any_of(blocks.begin(), blocks.end(), [&](const FloorBlock* b) { return b->Contains(p); });
}

}  // namespace game

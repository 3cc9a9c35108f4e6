#include "platform/navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

// A point counts as inside an outline only this far in: one on its edge is outside, so a way may
// run along an edge and a walker pushed onto one is free.
constexpr float kInsideTolerance = 1e-4f;

glm::vec2 floorOf(glm::vec3 p) { return {p.x, p.z}; }

}  // namespace

void Navigation::add(const NavObstacle& obstacle) {
  if (std::find(obstacles_.begin(), obstacles_.end(), &obstacle) != obstacles_.end()) return;
  obstacles_.push_back(&obstacle);
  dirty_ = true;
}

void Navigation::remove(const NavObstacle& obstacle) {
  const auto it = std::find(obstacles_.begin(), obstacles_.end(), &obstacle);
  if (it == obstacles_.end()) return;
  obstacles_.erase(it);
  dirty_ = true;
}

void Navigation::refresh() {
  std::vector<std::array<glm::vec2, 4>> now;
  now.reserve(obstacles_.size());
  std::array<glm::vec2, 4> corners{};
  for (const NavObstacle* o : obstacles_)
    if (o->navOutline(corners)) now.push_back(corners);
  if (!dirty_ && now == read_) return;
  dirty_ = false;
  read_ = std::move(now);
  ++rebuilds_;

  outlines_.clear();
  for (const auto& c : read_) {
    Outline o;
    o.corners = c;
    glm::vec2 centre(0.0f);
    for (const glm::vec2 p : c) centre += p * 0.25f;
    bool flat = false;
    for (std::size_t k = 0; k < 4; ++k) {
      const glm::vec2 a = c[k], b = c[(k + 1) % 4];
      const glm::vec2 e = b - a;
      const float len = glm::length(e);
      if (len < 1e-5f) {
        flat = true;
        break;
      }
      glm::vec2 n(e.y / len, -e.x / len);
      if (glm::dot(n, centre - a) > 0.0f) n = -n;
      o.normals[k] = n;
      o.offsets[k] = glm::dot(n, a);
    }
    // A zero-sized outline takes no floor.
    if (flat) continue;
    o.lo = glm::min(glm::min(c[0], c[1]), glm::min(c[2], c[3]));
    o.hi = glm::max(glm::max(c[0], c[1]), glm::max(c[2], c[3]));
    outlines_.push_back(o);
  }

  nodes_.clear();
  for (const Outline& o : outlines_) {
    for (std::size_t k = 0; k < 4; ++k) {
      const glm::vec2 node = o.corners[k] + (o.normals[(k + 3) % 4] + o.normals[k]) * kCornerClearance;
      const bool free = std::none_of(outlines_.begin(), outlines_.end(), [&](const Outline& other) { return inside(other, node); });
      if (free) nodes_.push_back(node);
    }
  }
  sees_.assign(nodes_.size() * nodes_.size(), 0);
}

bool Navigation::inside(const Outline& o, glm::vec2 p) const {
  for (std::size_t k = 0; k < 4; ++k)
    if (glm::dot(o.normals[k], p) >= o.offsets[k] - kInsideTolerance) return false;
  return true;
}

bool Navigation::crosses(const Outline& o, glm::vec2 a, glm::vec2 b) const {
  if (std::max(a.x, b.x) <= o.lo.x || std::min(a.x, b.x) >= o.hi.x || std::max(a.y, b.y) <= o.lo.y ||
      std::min(a.y, b.y) >= o.hi.y)
    return false;
  // The part of the segment a + t (b - a), t in [0, 1], inside every edge's half plane.
  const glm::vec2 d = b - a;
  float t0 = 0.0f, t1 = 1.0f;
  for (std::size_t k = 0; k < 4; ++k) {
    const float den = glm::dot(o.normals[k], d);
    const float num = o.offsets[k] - kInsideTolerance - glm::dot(o.normals[k], a);
    if (std::abs(den) < 1e-9f) {
      if (num <= 0.0f) return false;
      continue;
    }
    const float t = num / den;
    if (den > 0.0f) t1 = std::min(t1, t);
    else t0 = std::max(t0, t);
    if (t0 >= t1) return false;
  }
  return t1 - t0 > 1e-6f;
}

bool Navigation::segmentClear(glm::vec2 a, glm::vec2 b, const std::vector<char>* skipA, const std::vector<char>* skipB) const {
  for (std::size_t i = 0; i < outlines_.size(); ++i) {
    if ((skipA && (*skipA)[i]) || (skipB && (*skipB)[i])) continue;
    if (crosses(outlines_[i], a, b)) return false;
  }
  return true;
}

bool Navigation::nodesSee(std::size_t i, std::size_t j) {
  const std::size_t n = nodes_.size();
  std::uint8_t& known = sees_[i * n + j];
  if (known == 0) {
    known = segmentClear(nodes_[i], nodes_[j], nullptr, nullptr) ? 1 : 2;
    sees_[j * n + i] = known;
  }
  return known == 1;
}

bool Navigation::clear(glm::vec3 from, glm::vec3 to) {
  refresh();
  return segmentClear(floorOf(from), floorOf(to), nullptr, nullptr);
}

bool Navigation::blocked(glm::vec3 p) {
  refresh();
  const glm::vec2 q = floorOf(p);
  return std::any_of(outlines_.begin(), outlines_.end(), [&](const Outline& o) { return inside(o, q); });
}

std::vector<glm::vec3> Navigation::route(glm::vec3 from3, glm::vec3 to3) {
  refresh();
  const glm::vec2 from = floorOf(from3), to = floorOf(to3);
  const std::size_t count = outlines_.size();
  std::vector<char> inFrom(count, 0), inTo(count, 0), inBoth(count, 0);
  bool fromInside = false, toInside = false;
  for (std::size_t i = 0; i < count; ++i) {
    inFrom[i] = inside(outlines_[i], from);
    inTo[i] = inside(outlines_[i], to);
    inBoth[i] = inFrom[i] && inTo[i];
    fromInside = fromInside || inFrom[i];
    toInside = toInside || inTo[i];
  }
  // Within one outline (a step along a bench): the segment stays inside it, which is no crossing.
  if (segmentClear(from, to, &inBoth, nullptr)) return {to3};

  // An end inside an outline (in a walker's margin round an obstacle) is left or reached by the
  // shortest step out through the nearest edge; when that step lands in another outline, the
  // outlines holding that end do not stop the legs from or to it.
  const auto escape = [&](glm::vec2 p, const std::vector<char>& holds, bool& escaped) {
    escaped = false;
    glm::vec2 best = p;
    float bestDepth = std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < count; ++i) {
      if (!holds[i]) continue;
      const Outline& o = outlines_[i];
      for (std::size_t k = 0; k < 4; ++k) {
        const float depth = o.offsets[k] - glm::dot(o.normals[k], p);
        const glm::vec2 out = p + o.normals[k] * (depth + kCornerClearance);
        if (depth >= bestDepth) continue;
        if (std::any_of(outlines_.begin(), outlines_.end(), [&](const Outline& other) { return inside(other, out); })) continue;
        best = out;
        bestDepth = depth;
        escaped = true;
      }
    }
    return best;
  };
  bool startEscaped = false, goalEscaped = false;
  const glm::vec2 start = fromInside ? escape(from, inFrom, startEscaped) : from;
  const glm::vec2 goal = toInside ? escape(to, inTo, goalEscaped) : to;
  const std::vector<char>* skipStart = fromInside && !startEscaped ? &inFrom : nullptr;
  const std::vector<char>* skipGoal = toInside && !goalEscaped ? &inTo : nullptr;

  // The ends of the way as the search sees them, with the steps out of a margin around them.
  const auto finish = [&](std::vector<glm::vec2> corners) {
    std::vector<glm::vec3> way;
    if (startEscaped) way.emplace_back(start.x, to3.y, start.y);
    for (const glm::vec2 c : corners) way.emplace_back(c.x, to3.y, c.y);
    if (goalEscaped) way.emplace_back(goal.x, to3.y, goal.y);
    way.push_back(to3);
    return way;
  };
  if (segmentClear(start, goal, skipStart, skipGoal)) return finish({});

  // A* over the corners: index n is the start, n + 1 the goal.
  ++searches_;
  const std::size_t n = nodes_.size();
  const std::size_t startIx = n, goalIx = n + 1;
  const auto at = [&](std::size_t i) { return i == startIx ? start : i == goalIx ? goal : nodes_[i]; };
  constexpr float kFar = std::numeric_limits<float>::max();
  std::vector<float> cost(n + 2, kFar);
  std::vector<std::size_t> prev(n + 2, n + 2);
  std::vector<char> done(n + 2, 0);
  cost[startIx] = 0.0f;
  for (;;) {
    std::size_t u = n + 2;
    float best = kFar;
    for (std::size_t i = 0; i < n + 2; ++i) {
      if (done[i] || cost[i] == kFar) continue;
      const float f = cost[i] + glm::distance(at(i), goal);
      if (f < best) {
        best = f;
        u = i;
      }
    }
    if (u == n + 2) return finish({});  // no way round: straight on
    if (u == goalIx) break;
    done[u] = 1;
    const glm::vec2 p = at(u);
    const std::vector<char>* skipFromHere = u == startIx ? skipStart : nullptr;
    const float toGoal = cost[u] + glm::distance(p, goal);
    if (toGoal < cost[goalIx] && segmentClear(p, goal, skipFromHere, skipGoal)) {
      cost[goalIx] = toGoal;
      prev[goalIx] = u;
    }
    for (std::size_t v = 0; v < n; ++v) {
      if (done[v] || v == u) continue;
      const float c = cost[u] + glm::distance(p, nodes_[v]);
      if (c >= cost[v]) continue;
      const bool sees = u == startIx ? segmentClear(p, nodes_[v], skipStart, nullptr) : nodesSee(u, v);
      if (!sees) continue;
      cost[v] = c;
      prev[v] = u;
    }
  }
  std::vector<glm::vec2> corners;
  for (std::size_t i = prev[goalIx]; i != startIx; i = prev[i]) corners.push_back(nodes_[i]);
  std::reverse(corners.begin(), corners.end());
  return finish(std::move(corners));
}

}  // namespace engine

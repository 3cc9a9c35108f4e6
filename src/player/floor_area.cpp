/*
 * Decides whether a point on the floor plane can be walked on, cuts a walk step to what is
 * allowed, and tests a level for places the player cannot get to. Created areas and blocks sit in
 * two static lists of raw pointers, joined in onCreate and left in the destructors, and Walk
 * consults both through Free. Blocks also register with the world's navigation. CheckReach reads
 * neither list: it goes through the object tree, copies floors and blocks into FloorBox values,
 * paints them on a grid and flood fills from the start.
 */
#include "player/floor_area.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstdio>
#include <deque>
#include <string_view>
#include <glm/glm.hpp>

#include "platform/object.h"
#include "platform/physics.h"
#include "platform/registry.h"
#include "platform/world.h"

namespace game {

// The list holds raw pointers, so the entry has to go before the memory does. For an area that was
// never created this finds nothing.
FloorArea::~FloorArea() { std::erase(areas, this); }

// Works in the object's own frame, so turning and sizing need no special case, and the local
// height is ignored. The margin is in world units and is divided by the scale: at scale 10 and
// margin 0.3 the limit is 0.5 - 0.03 = 0.47, which is 4.7 units from the centre. An area narrower
// than twice its margin gets a negative limit and contains nothing.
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

// A level without areas counts as floor everywhere, but its blocks still hold the player back.
bool FloorArea::Free(glm::vec3 p) { return (areas.empty() || OnFloor(p)) && !FloorBlock::Blocked(p); }

glm::vec3 FloorArea::Walk(glm::vec3 from, glm::vec3 step) {
  const glm::vec3 to = from + step;
  // No floor in the level (a test scene), or a player already off it or inside a block (put
  // there by the level): walking is free, so no one is stuck.
  if (Free(to) || !Free(from)) return to;
  // The x part is tried first, so where either part alone would be free the walk slides along x. A
  // step of (0.05, 0, 0.05) into a wall lying along x ends at from + (0.05, 0, 0).
  for (const glm::vec3 part : {glm::vec3(step.x, 0.0f, 0.0f), glm::vec3(0.0f, 0.0f, step.z)}) {
    if (Free(from + part)) return from + part;
  }
  return from;
}

void FloorBlock::onCreate() {
  blocks.push_back(this);
  // The pointer is kept so that both onDestroyed and the destructor can take the block out again
  // without asking for the world.
  navigation = &world().navigation();
  navigation->add(*this);
}

void FloorBlock::onDestroyed() {
  if (navigation) navigation->remove(*this);
  // Cleared so the destructor does not remove the block a second time.
  navigation = nullptr;
}

FloorBlock::~FloorBlock() {
  std::erase(blocks, this);
  // Covers a block that is deleted without onDestroyed having run; navigation would otherwise keep
  // a pointer to freed memory.
  if (navigation) navigation->remove(*this);
}

std::array<glm::vec2, 4> FloorBlock::Outline() const {
  const engine::GameObject& o = gameObject();
  const glm::mat4 m = o.worldMatrix();
  const glm::vec3 scale = glm::max(glm::abs(o.lossyScale()), glm::vec3(1e-4f));
  const float x = 0.5f + margin / scale.x, z = 0.5f + margin / scale.z;
  std::array<glm::vec2, 4> out{};
  // The corners run round the box rather than row by row, so neighbours in the array share an
  // edge. The second component of each vec2 carries z.
  const glm::vec2 local[4] = {{-x, -z}, {x, -z}, {x, z}, {-x, z}};
  for (std::size_t i = 0; i < 4; ++i) {
    const glm::vec4 w = m * glm::vec4(local[i].x, 0.0f, local[i].y, 1.0f);
    out[i] = {w.x, w.z};
  }
  return out;
}

bool FloorBlock::navOutline(std::array<glm::vec2, 4>& corners) const {
  // On false the caller's corners are left untouched.
  if (gameObject().destroyed() || !gameObject().activeInHierarchy()) return false;
  corners = Outline();
  return true;
}

bool FloorBlock::Contains(glm::vec3 world) const {
  const engine::GameObject& o = gameObject();
  if (!o.activeInHierarchy()) return false;
  const glm::vec3 local = glm::vec3(glm::inverse(o.worldMatrix()) * glm::vec4(world, 1.0f));
  const glm::vec3 scale = glm::max(glm::abs(o.lossyScale()), glm::vec3(1e-4f));
  const float x = 0.5f + margin / scale.x, z = 0.5f + margin / scale.z;
  // Strict, where FloorArea::Contains accepts its limit: a point exactly on the grown edge is not
  // blocked, so a walk may end on it.
  return std::abs(local.x) < x && std::abs(local.z) < z;
}

bool FloorBlock::Blocked(glm::vec3 p) {
  return std::any_of(blocks.begin(), blocks.end(), [&](const FloorBlock* b) { return b->Contains(p); });
}

namespace {

// A floor area's or a block's top on the shelf or in the scene, switched on or not.
struct FloorBox {
  const engine::GameObject* object = nullptr;
  glm::mat4 toLocal{1.0f};
  float halfX = 0.5f, halfZ = 0.5f;  // in the object's own units, the margin taken in or added
  glm::vec2 lo{0.0f}, hi{0.0f};      // world bounding box on the floor plane

  bool Holds(glm::vec2 p) const {
    // The point is placed at world height 0. For a box turned only about the vertical axis the
    // height has no effect on local x and z.
    const glm::vec4 l = toLocal * glm::vec4(p.x, 0.0f, p.y, 1.0f);
    return std::abs(l.x) < halfX && std::abs(l.z) < halfZ;
  }
};

// The sign of the margin picks the use: negative shrinks a floor, positive grows a block. At scale
// 2 a block with margin 0.3 gets a half size of 0.5 + 0.15 = 0.65, or 1.3 world units. A floor too
// small for its margin is clamped to 0, and Holds is then false for every point.
FloorBox BoxOf(const engine::GameObject& o, float margin) {
  FloorBox b;
  b.object = &o;
  const glm::mat4 m = o.worldMatrix();
  b.toLocal = glm::inverse(m);
  const glm::vec3 scale = glm::max(glm::abs(o.lossyScale()), glm::vec3(1e-4f));
  b.halfX = std::max(0.5f + margin / scale.x, 0.0f);
  b.halfZ = std::max(0.5f + margin / scale.z, 0.0f);
  // Starts with the bounds inside out, so the first corner sets both of them.
  b.lo = glm::vec2(std::numeric_limits<float>::max());
  b.hi = -b.lo;
  for (const float x : {-b.halfX, b.halfX})
    for (const float z : {-b.halfZ, b.halfZ}) {
      const glm::vec4 w = m * glm::vec4(x, 0.0f, z, 1.0f);
      b.lo = glm::min(b.lo, glm::vec2(w.x, w.z));
      b.hi = glm::max(b.hi, glm::vec2(w.x, w.z));
    }
  return b;
}

// Where the player goes to use an object: its trigger collider's centre, or the object itself.
glm::vec2 StandPoint(const engine::GameObject& o) {
  // The first trigger collider in component order wins; solid colliders are passed over.
  for (const auto& c : o.components()) {
    const auto* col = dynamic_cast<const engine::Collider*>(c.get());
    if (col && col->isTrigger) {
      const glm::vec4 w = o.worldMatrix() * glm::vec4(col->center, 1.0f);
      return {w.x, w.z};
    }
  }
  return {o.position().x, o.position().z};
}

// The kinds the player walks up to, by their level data names.
constexpr std::pair<std::string_view, std::string_view> kPlayerGoesTo[] = {
    {"NewTrigger", "pay pad"},       {"OirTrigger", "fuel station"},     {"LevelUpTrigger", "shop stand"},
    {"PlayerWantFly", "departure zone"}, {"OnlyMoneyGet", "money pile"}, {"CheckedTrigger", "check-in counter"},
    {"Trash", "bin"}};

std::string At(glm::vec2 p) {
  char text[64];
  std::snprintf(text, sizeof text, "(%.2f, %.2f)", static_cast<double>(p.x), static_cast<double>(p.y));
  return text;
}

}  // namespace

std::vector<const engine::GameObject*> FloorArea::CheckReach(const engine::GameObject& root, glm::vec3 start3,
                           const std::vector<const engine::GameObject*>& spots, engine::LayoutCheck& out) {
  std::vector<FloorBox> floors, blocks;
  struct Goal {
    const engine::GameObject* object;
    std::string_view what;
    glm::vec2 at;
  };
  std::vector<Goal> goals;
  const engine::ComponentRegistry& registry = root.world().registry();
  // A lambda cannot name itself, so it is handed itself as an argument to recurse into the
  // children.
  const auto visit = [&](const auto& self, const engine::GameObject& o) -> void {
    for (const auto& c : o.components()) {
      if (const auto* a = dynamic_cast<const FloorArea*>(c.get())) {
        floors.push_back(BoxOf(o, -a->margin));
        continue;
      }
      if (const auto* b = dynamic_cast<const FloorBlock*>(c.get())) {
        // Tests the object's own switch and not its parents', so a block under a switched-off
        // parent is still painted.
        if (o.activeSelf()) blocks.push_back(BoxOf(o, b->margin));
        continue;
      }
      const engine::KindInfo* kind = registry.kindOf(*c);
      if (!kind) continue;
      for (const auto& [name, what] : kPlayerGoesTo)
        if (kind->name == name) goals.push_back({&o, what, StandPoint(o)});
    }
    for (std::size_t i = 0; i < o.childCount(); ++i) self(self, *o.child(i));
  };
  visit(visit, root);
  for (const engine::GameObject* s : spots)
    if (s) goals.push_back({s, "start spot", {s->position().x, s->position().z}});
  const glm::vec2 start(start3.x, start3.z);

  // The grid over the floor (or, without floor areas, round everything checked).
  glm::vec2 lo(std::numeric_limits<float>::max()), hi(-std::numeric_limits<float>::max());
  for (const FloorBox& f : floors) {
    lo = glm::min(lo, f.lo);
    hi = glm::max(hi, f.hi);
  }
  if (floors.empty()) {
    lo = hi = start;
    for (const Goal& g : goals) {
      lo = glm::min(lo, g.at);
      hi = glm::max(hi, g.at);
    }
    for (const FloorBox& b : blocks) {
      lo = glm::min(lo, b.lo);
      hi = glm::max(hi, b.hi);
    }
    // The border leaves room to walk round blocks that lie at the outer edge of what was gathered.
    lo -= glm::vec2(5.0f);
    hi += glm::vec2(5.0f);
  }
  float cell = 0.2f;
  // Reads cell by reference, so the loop below sees each doubling. A floor of 1000 by 1000 needs
  // about 25 million cells at 0.2 and 6.25 million at 0.4, and settles at 0.8 with about 1.56
  // million. The minimum of 1 keeps the grid from being empty when the span is zero.
  const auto cellsAcross = [&](float span) { return std::max(1, static_cast<int>(std::ceil(span / cell))); };
  while (static_cast<long long>(cellsAcross(hi.x - lo.x)) * cellsAcross(hi.y - lo.y) > 4'000'000) cell *= 2.0f;
  const int nx = cellsAcross(hi.x - lo.x), nz = cellsAcross(hi.y - lo.y);
  const auto centre = [&](int x, int z) { return lo + glm::vec2((static_cast<float>(x) + 0.5f) * cell, (static_cast<float>(z) + 0.5f) * cell); };
  const auto cellOf = [&](glm::vec2 p, int& x, int& z) {
    // Uses floor because a plain cast rounds towards zero and would put a point just left of the
    // grid in column 0 instead of -1.
    x = static_cast<int>(std::floor((p.x - lo.x) / cell));
    z = static_cast<int>(std::floor((p.y - lo.y) / cell));
    return x >= 0 && z >= 0 && x < nx && z < nz;
  };
  // The bounding box, clipped to the grid, limits which cells are visited; Holds then decides by
  // each cell's centre, which matters for turned boxes.
  const auto paint = [&](const FloorBox& b, std::vector<char>& grid, char value) {
    const int x0 = std::max(0, static_cast<int>(std::floor((b.lo.x - lo.x) / cell)));
    const int z0 = std::max(0, static_cast<int>(std::floor((b.lo.y - lo.y) / cell)));
    const int x1 = std::min(nx - 1, static_cast<int>(std::floor((b.hi.x - lo.x) / cell)));
    const int z1 = std::min(nz - 1, static_cast<int>(std::floor((b.hi.y - lo.y) / cell)));
    for (int z = z0; z <= z1; ++z)
      for (int x = x0; x <= x1; ++x)
        if (b.Holds(centre(x, z))) grid[static_cast<std::size_t>(z) * nx + x] = value;
  };
  std::vector<char> free(static_cast<std::size_t>(nx) * nz, floors.empty() ? 1 : 0);
  for (const FloorBox& f : floors) paint(f, free, 1);
  // Blocks are painted after the floors so that they win where the two overlap.
  for (const FloorBox& b : blocks) paint(b, free, 0);

  const auto blockHolding = [&](glm::vec2 p) -> const FloorBox* {
    for (const FloorBox& b : blocks)
      if (b.Holds(p)) return &b;
    return nullptr;
  };

  // Walked from the start; a start inside a block walks out of it freely.
  std::vector<char> reached(free.size(), 0);
  std::deque<std::pair<int, int>> open;
  int sx = 0, sz = 0;
  if (!cellOf(start, sx, sz)) {
    out.problem("", "the player's start " + At(start) + " lies off the floor");
    return {};
  }
  if (const FloorBox* b = blockHolding(start))
    out.problem("", "the player's start " + At(start) + " lies inside the block " + b->object->path());
  // Seeds the start cell even if it is not free, plus the free cells up to three away on each axis
  // (0.6 units at the 0.2 cell). Without these a start inside a block could have no free neighbour
  // to spread to.
  for (int dz = -3; dz <= 3; ++dz)
    for (int dx = -3; dx <= 3; ++dx) {
      const int x = sx + dx, z = sz + dz;
      if (x < 0 || z < 0 || x >= nx || z >= nz) continue;
      const std::size_t i = static_cast<std::size_t>(z) * nx + x;
      if ((dx == 0 && dz == 0) || free[i]) {
        reached[i] = 1;
        open.emplace_back(x, z);
      }
    }
  while (!open.empty()) {
    const auto [x, z] = open.front();
    open.pop_front();
    // Spreads to the four side neighbours and not diagonally, so the fill cannot slip between two
    // blocked cells that touch at a corner.
    for (const auto& [dx, dz] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
      const int a = x + dx, b = z + dz;
      if (a < 0 || b < 0 || a >= nx || b >= nz) continue;
      const std::size_t i = static_cast<std::size_t>(b) * nx + a;
      if (!free[i] || reached[i]) continue;
      // Marked when queued rather than when taken out, so a cell enters the queue once.
      reached[i] = 1;
      open.emplace_back(a, b);
    }
  }

  // Holds one entry per goal reached, so an object that is both a listed kind and a spot can
  // appear twice.
  std::vector<const engine::GameObject*> reachable;
  for (const Goal& g : goals) {
    // Uses the exact box rather than the grid, and skips the reach test so that a goal gets a
    // single problem.
    if (const FloorBox* b = blockHolding(g.at)) {
      out.problemAt(*g.object, "", "the " + std::string(g.what) + " " + At(g.at) + " lies inside the block " + b->object->path() +
                                       ", where the player cannot walk");
      continue;
    }
    int x = 0, z = 0;
    bool ok = false;
    // One reached cell among the goal's own and its eight neighbours is enough, which allows for a
    // goal on the floor's edge or in a cell whose centre just misses it.
    if (cellOf(g.at, x, z))
      for (int dz = -1; dz <= 1 && !ok; ++dz)
        for (int dx = -1; dx <= 1 && !ok; ++dx) {
          const int a = x + dx, c = z + dz;
          ok = a >= 0 && c >= 0 && a < nx && c < nz && reached[static_cast<std::size_t>(c) * nx + a];
        }
    if (!ok)
      out.problemAt(*g.object, "", "the " + std::string(g.what) + " " + At(g.at) +
                                       " cannot be reached from the player's start " + At(start) +
                                       ": the floor's edge or blocks close it off");
    else reachable.push_back(g.object);
  }
  return reachable;
}

}  // namespace game

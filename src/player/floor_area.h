// Floor the player may walk on: the top of its object's unit box (x and z from -0.5 to 0.5 in
// the object's own frame, the box a MeshRenderer "box" draws), however the level places, turns
// and sizes it. While a level has any floor area, the player's walk never leaves them: a step
// that would is cut to the part along x or along z that stays on (sliding along the edge), or
// dropped. A FloorBlock is the opposite: floor taken by something a person cannot walk through
// (a wall, a bench, a board), the same unit box grown by the character's half width; the walk
// slides along it the same way. A player standing inside one (put there by the level) walks out
// freely.
#pragma once

#include <array>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <vector>

#include "platform/game_static.h"
#include "platform/navigation.h"
#include "platform/registry.h"

namespace game {

class FloorArea : public engine::Component {
 public:
  float margin = 0.3f;  // kept clear of the edge, in world units: the character's half width

  bool Contains(glm::vec3 world) const;
  // Where a walk from `from` by `step` (on the floor plane) ends.
  static glm::vec3 Walk(glm::vec3 from, glm::vec3 step);

  void onCreate() override { areas.push_back(this); }
  ~FloorArea() override;

  // The level checker's test of a level under `root` whose player starts at `start`: every pay
  // pad, fuel station, shop stand, departure zone, money pile, check-in counter and bin (by its
  // trigger's centre), and every one of `spots`, lies outside every block and is joined to the
  // start by floor the player can walk (the floor areas less the grown blocks, on a 0.2 m grid).
  // Blocks count whether or not what holds them is built yet, unless their own object is off.
  // Each problem is reported at the object it concerns; the places found reachable are returned.
  static std::vector<const engine::GameObject*> CheckReach(const engine::GameObject& root, glm::vec3 start,
                         const std::vector<const engine::GameObject*>& spots, engine::LayoutCheck& out);

  static void Register(engine::ComponentRegistry& r) {
    r.add<FloorArea>("FloorArea").field("margin", &FloorArea::margin);
  }

 private:
  static bool OnFloor(glm::vec3 p);
  static bool Free(glm::vec3 p);
  static inline engine::GameStatic<std::vector<FloorArea*>> areas;  // the created ones, until destroyed
};

// Every created block also stands in the world's navigation while switched on, so walkers go
// round it (platform/navigation.h).
class FloorBlock : public engine::Component, public engine::NavObstacle {
 public:
  float margin = 0.3f;  // grown by this on every side, in world units: the character's half width

  bool Contains(glm::vec3 world) const;
  static bool Blocked(glm::vec3 world);
  // The grown box's corners on the floor (world x, z), in order round it, however it is switched.
  std::array<glm::vec2, 4> Outline() const;
  bool navOutline(std::array<glm::vec2, 4>& corners) const override;

  void onCreate() override;
  void onDestroyed() override;
  ~FloorBlock() override;

  static void Register(engine::ComponentRegistry& r) {
    r.add<FloorBlock>("FloorBlock").field("margin", &FloorBlock::margin);
  }

 private:
  static inline engine::GameStatic<std::vector<FloorBlock*>> blocks;  // the created ones, until destroyed
  engine::Navigation* navigation = nullptr;  // where it stands, once created
};

}  // namespace game

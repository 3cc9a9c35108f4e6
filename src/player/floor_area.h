// Floor the player may walk on: the top of its object's unit box (x and z from -0.5 to 0.5 in
// the object's own frame, the box a MeshRenderer "box" draws), however the level places, turns
// and sizes it. While a level has any floor area, the player's walk never leaves them: a step
// that would is cut to the part along x or along z that stays on (sliding along the edge), or
// dropped. A FloorBlock is the opposite: floor taken by something a person cannot walk through
// (a wall, a bench, a board), the same unit box grown by the character's half width; the walk
// slides along it the same way. A player standing inside one (put there by the level) walks out
// freely.
#pragma once

#include <glm/vec3.hpp>
#include <vector>

#include "platform/game_static.h"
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

  static void Register(engine::ComponentRegistry& r) {
    r.add<FloorArea>("FloorArea").field("margin", &FloorArea::margin);
  }

 private:
  static bool OnFloor(glm::vec3 p);
  static bool Free(glm::vec3 p);
  static inline engine::GameStatic<std::vector<FloorArea*>> areas;  // the created ones, until destroyed
};

class FloorBlock : public engine::Component {
 public:
  float margin = 0.3f;  // grown by this on every side, in world units: the character's half width

  bool Contains(glm::vec3 world) const;
  static bool Blocked(glm::vec3 world);

  void onCreate() override { blocks.push_back(this); }
  ~FloorBlock() override;

  static void Register(engine::ComponentRegistry& r) {
    r.add<FloorBlock>("FloorBlock").field("margin", &FloorBlock::margin);
  }

 private:
  static inline engine::GameStatic<std::vector<FloorBlock*>> blocks;  // the created ones, until destroyed
};

}  // namespace game

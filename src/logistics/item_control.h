// A carried item (a fuel barrel). Every hand-over in the game is a re-parenting followed by one
// ChangePos: the item flies along a short arc (or a straight line, or the caller's waypoints)
// to its new place while turning upright. A new move stops the previous one where it stands;
// destroying the item ends its tweens quietly.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "logistics/item_type.h"
#include "platform/registry.h"
#include "platform/tween.h"

namespace game {

class ItemControl : public engine::Component {
 public:
  ItemType type = ItemType::oil;
  engine::Tween tweener;  // the move started by the last ChangePos

  // Shows child tarType and hides every other child.
  void ChangeType(ItemType tarType);
  // Moves to tarPos (local to the parent when islocal, else world) in `time` s: through the
  // point 2 units above the midpoint when usePath, else straight.
  void ChangePos(glm::vec3 tarPos, float time, bool islocal, bool usePath = true);
  // Moves through the caller's waypoints (Catmull-Rom, 10 subdivisions per segment).
  void ChangePos(const std::vector<glm::vec3>& path, float time, bool islocal);

  static void Register(engine::ComponentRegistry& r);

 private:
  void TurnUprightAndStop(float time);
  engine::Tween PathTween(std::vector<glm::vec3> path, float time, bool islocal);
};

}  // namespace game

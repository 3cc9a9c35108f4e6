/*
 * Moves an item with one kept tween at a time: both ChangePos forms start the upright turn and
 * kill the running move, then store the new one in tweener so that it can be stopped in turn.
 */
#include "logistics/item_control.h"

#include "platform/object_tweens.h"
#include "platform/world.h"

namespace game {

void ItemControl::ChangeType(ItemType tarType) {
  type = tarType;
  auto& o = gameObject();
  // The enum value doubles as the child index, so oil (0) shows child 0.
  for (std::size_t i = 0; i < o.childCount(); ++i)
    o.child(i)->setActive(static_cast<int>(i) == static_cast<int>(tarType));
}

void ItemControl::TurnUprightAndStop(float time) {
  // The turn is never kept: a later move simply starts another one.
  engine::tweenLocalRotation(gameObject(), glm::vec3(0.0f), time);
  tweener.kill();
}

engine::Tween ItemControl::PathTween(std::vector<glm::vec3> path, float time, bool islocal) {
  auto& o = gameObject();
  if (!islocal) return engine::tweenPath(o, std::move(path), time);
  // The setter holds a plain reference to the object, so the tween is tied to its lifeRef.
  return world().tweens().path(o.localPosition(), std::move(path), time, engine::PathType::CatmullRom,
                               [&o](glm::vec3 p) { o.setLocalPosition(p); }, o.lifeRef());
}

void ItemControl::ChangePos(glm::vec3 tarPos, float time, bool islocal, bool usePath) {
  TurnUprightAndStop(time);
  auto& o = gameObject();
  if (usePath) {
    // Start and target must be in the same space, so an item bound for a local place needs its new
    // parent before this call. From (0, 0, 0) to (4, 0, 2) the middle point is (2, 2, 1).
    const glm::vec3 p0 = islocal ? o.localPosition() : o.position();
    const glm::vec3 p1 = (p0 + tarPos) * 0.5f + glm::vec3(0.0f, 2.0f, 0.0f);
    tweener = PathTween({p0, p1, tarPos}, time, islocal);
  } else {
    tweener = islocal ? engine::tweenLocalPosition(o, tarPos, time) : engine::tweenPosition(o, tarPos, time);
  }
}

void ItemControl::ChangePos(const std::vector<glm::vec3>& path, float time, bool islocal) {
  TurnUprightAndStop(time);
  tweener = PathTween(path, time, islocal);
}

void ItemControl::Register(engine::ComponentRegistry& r) {
  // "type" already names the component kind in level data.
  r.add<ItemControl>("ItemControl").enumField("itemType", &ItemControl::type, ItemTypeNames());
}

}  // namespace game

/*
 * Builds tweens that move, scale or turn a GameObject through the tween service of its own world.
 * The getters and setters capture the object by plain reference, so its LifeRef is passed along to
 * tie each tween to the object's lifetime. The walk is layered on the position and path tweens,
 * after asking the world's navigation for the corners to pass.
 */
#include "platform/object_tweens.h"

#include <memory>

#include "platform/navigation.h"
#include "platform/world.h"

namespace engine {

Tween tweenPosition(GameObject& o, glm::vec3 to, float duration) {
  return o.world().tweens().value([&o] { return o.position(); }, to, duration,
                                  [&o](glm::vec3 v) { o.setPosition(v); }, o.lifeRef());
}

Tween tweenPositionX(GameObject& o, float to, float duration) {
  return o.world().tweens().value([&o] { return o.position().x; }, to, duration,
                                  [&o](float x) {
                                    // y and z are read afresh on each update, so an X and a Z
                                    // tween can run together on one object.
                                    glm::vec3 p = o.position();
                                    p.x = x;
                                    o.setPosition(p);
                                  },
                                  o.lifeRef());
}

Tween tweenPositionZ(GameObject& o, float to, float duration) {
  return o.world().tweens().value([&o] { return o.position().z; }, to, duration,
                                  [&o](float z) {
                                    glm::vec3 p = o.position();
                                    p.z = z;
                                    o.setPosition(p);
                                  },
                                  o.lifeRef());
}

Tween tweenLocalPosition(GameObject& o, glm::vec3 to, float duration) {
  return o.world().tweens().value([&o] { return o.localPosition(); }, to, duration,
                                  [&o](glm::vec3 v) { o.setLocalPosition(v); }, o.lifeRef());
}

Tween tweenScale(GameObject& o, glm::vec3 to, float duration) {
  return o.world().tweens().value([&o] { return o.localScale(); }, to, duration,
                                  [&o](glm::vec3 v) { o.setLocalScale(v); }, o.lifeRef());
}

Tween tweenLocalRotation(GameObject& o, glm::vec3 toEuler, float duration) {
  // The start angles go in as a value, not a getter, so they are fixed by this call.
  return o.world().tweens().eulerRotation(o.localEulerAngles(), toEuler, duration,
                                          [&o](glm::quat q) { o.setLocalRotation(q); }, o.lifeRef());
}

Tween tweenPath(GameObject& o, std::vector<glm::vec3> waypoints, float duration, PathType type, int resolution) {
  return o.world().tweens().path(o.position(), std::move(waypoints), duration, type,
                                 [&o](glm::vec3 v) { o.setPosition(v); }, o.lifeRef(), resolution);
}

Tween tweenWalk(GameObject& o, glm::vec3 to, float duration) {
  std::vector<glm::vec3> way = o.world().navigation().route(o.position(), to);
  // A single point means a clear line or no way round; the object then goes straight and keeps its
  // facing.
  if (way.size() <= 1) return tweenPosition(o, to, duration);
  Ref<GameObject> self(o);
  // Shared, so copies of the callback keep one last position.
  auto last = std::make_shared<glm::vec3>(o.position());
  return tweenPath(o, std::move(way), duration, PathType::Linear).onUpdate([self, last] {
    GameObject* g = self.get();
    if (!g) return;
    const glm::vec3 p = g->position();
    // Height is dropped to keep the turn level: a step from (0, 0, 0) to (3, 1, 4) faces along (3,
    // 0, 4).
    const glm::vec3 d(p.x - last->x, 0.0f, p.z - last->z);
    // A step this short gives no dependable direction, so the old facing stays.
    if (glm::length(d) > 1e-4f) g->lookAt(p + d);
    *last = p;
  });
}

}  // namespace engine

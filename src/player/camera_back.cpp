/*
 * Brings the camera object back to the offset from its parent that onCreate stored. BackTrans sets
 * static state that onFrame reads, so a return starts without a reference to the component.
 */
#include "player/camera_back.h"

#include <algorithm>

#include "core/game_context.h"

namespace game {

void CameraBack::BackTrans(float time) {
  backing = true;
  backNeedTime = time;
  areadyTime = 0.0f;
  startTime = static_cast<float>(World().fixedTime());
}

void CameraBack::onCreate() {
  engine::GameObject* parent = gameObject().parent();
  oldTrans = parent;
  oldSelfPos = gameObject().position() - (parent ? parent->position() : glm::vec3(0.0f));
}

void CameraBack::onFrame() {
  if (!backing) return;
  areadyTime = static_cast<float>(world().fixedTime()) - startTime;
  engine::GameObject* parent = oldTrans.get();
  const glm::vec3 home = (parent ? parent->position() : glm::vec3(0.0f)) + oldSelfPos;
  // The fraction is the elapsed seconds themselves: a fast close-in that lands after a second.
  const float t = std::clamp(areadyTime.get(), 0.0f, 1.0f);
  // Mixes from where the camera is now, not from where the return began, so the steps compound.
  gameObject().setPosition(glm::mix(gameObject().position(), home, t));
  if (backNeedTime <= areadyTime) {
    if (parent) gameObject().setParent(parent, true);
    backing = false;
  }
}

}  // namespace game

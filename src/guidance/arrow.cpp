/*
 * Works out the marker's turn and height from the clock alone each frame, so no error builds up
 * between frames.
 */
#include "guidance/arrow.h"

#include <cmath>

#include "platform/world.h"

namespace game {

void Arrow::onFrame() {
  engine::GameObject& self = gameObject();
  if (engine::GameObject* visible = self.child(0)) {
    const engine::GameObject* parent = self.parent();
    const engine::GameObject* watched = parent ? parent->child(0) : nullptr;
    visible->setActive(watched && watched->activeSelf());
  }
  const double t = world().time();
  self.setLocalEulerAngles(glm::vec3(0.0f, static_cast<float>(std::fmod(t / 0.02, 360.0)), 0.0f));
  const float phase = static_cast<float>(std::fmod(t, 2.0 * moveSpeed));
  glm::vec3 p = self.localPosition();
  // With the defaults, phase 1 gives height 0.7, phase 2 the top at 0.9, and phase 3 0.7 again on
  // the way down.
  p.y = phase <= moveSpeed ? moveRange * phase + 0.5f : 4.0f * moveRange - moveRange * phase + 0.5f;
  self.setLocalPosition(p);
}

}  // namespace game

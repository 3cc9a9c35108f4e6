/*
 * Lines the object up with the camera's rotated Z axis instead of aiming at its position, so
 * labels sharing a camera stay parallel; a missing camera is looked up again next frame.
 */
#include "player/ui_look_at_camera.h"

namespace game {

void UILookAtCamera::onCreate() {
  if (!refCamera) refCamera = engine::Camera::main(world());
  mRoot = gameObject();
}

void UILookAtCamera::onFrame() {
  if (!refCamera) refCamera = engine::Camera::main(world());
  engine::Camera* cam = refCamera.get();
  if (!cam || !mRoot) return;
  const glm::quat r = cam->gameObject().rotation();
  const glm::vec3 axis = r * glm::vec3(0, 0, reverFace ? -1.0f : 1.0f);
  mRoot->lookAt(mRoot->position() + axis, r * glm::vec3(0, 1, 0));
}

}  // namespace game

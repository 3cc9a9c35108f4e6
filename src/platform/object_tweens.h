// Tweens of scene-object transforms, built on the tweening engine. Each reads its start when it
// first plays and ends quietly if its object is destroyed.
#pragma once

#include <vector>

#include "platform/object.h"
#include "platform/tween.h"

namespace engine {

Tween tweenPosition(GameObject& object, glm::vec3 to, float duration);
Tween tweenPositionX(GameObject& object, float to, float duration);
Tween tweenPositionZ(GameObject& object, float to, float duration);
Tween tweenLocalPosition(GameObject& object, glm::vec3 to, float duration);
Tween tweenScale(GameObject& object, glm::vec3 to, float duration);
// Per Euler axis the shorter way round, from the object's local Euler angles at creation.
Tween tweenLocalRotation(GameObject& object, glm::vec3 toEulerDegrees, float duration);
// Moves the object's world position along a path starting where it stands.
Tween tweenPath(GameObject& object, std::vector<glm::vec3> waypoints, float duration,
                PathType type = PathType::CatmullRom, int resolution = 10);
// A walk on the floor to `to` in `duration`: tweenPosition when nothing stands in the way, else
// round the obstacles on the way the world's navigation finds for it now (platform/navigation.h),
// at an even pace, the object turning about the vertical to face the leg it walks.
Tween tweenWalk(GameObject& object, glm::vec3 to, float duration);

}  // namespace engine

// The camera's glide back to the player after a pan. The camera rides as a child of the player
// root at a fixed offset; after a pan it closes in on that home point (which follows a walking
// player) and is re-attached once the return time has passed.
#pragma once

#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/visual.h"

namespace game {

class CameraBack : public engine::Component {
 public:
  static inline engine::GameStatic<bool> backing{true};
  static inline engine::GameStatic<float> startTime{0.0f};
  static inline engine::GameStatic<float> backNeedTime{0.0f};
  static inline engine::GameStatic<float> areadyTime{0.0f};

  static void BackTrans(float time);

  void onCreate() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r) { r.add<CameraBack>("CameraBack"); }

 private:
  engine::Ref<engine::GameObject> oldTrans;
  glm::vec3 oldSelfPos{0.0f};
};

}  // namespace game

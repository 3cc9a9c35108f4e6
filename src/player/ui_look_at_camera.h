// World-space labels (costs, counts) turn to face the camera every frame, so they stay readable
// however the camera pans.
#pragma once

#include "platform/registry.h"
#include "platform/visual.h"

namespace game {

// Keeps a world-space label facing the camera (or facing away with reverFace).
class UILookAtCamera : public engine::Component {
 public:
  bool reverFace = false;
  engine::Ref<engine::Camera> refCamera;

  void onCreate() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r) {
    r.add<UILookAtCamera>("UILookAtCamera")
        .field("reverFace", &UILookAtCamera::reverFace)
        .field("refCamera", &UILookAtCamera::refCamera);
  }

 private:
  engine::Ref<engine::GameObject> mRoot;
};

}  // namespace game

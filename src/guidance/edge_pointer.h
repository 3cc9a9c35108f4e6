// The way to what the guide chose (GuideChoice) when it is off screen: a HUD arrow at the screen's
// edge, with the price when the choice is a pad or a shop upgrade, while neither the guide
// pointer's queue nor a camera pan shows the way. It goes once the place is in view. In a scene
// without a GuideChoice it points at the nearest payable pad while none is in view.
// Layout: child 0 the arrow (an image pointing up, turned towards the pad), child 1 the price
// bubble, whose child 0 is the price text.
#pragma once

#include <glm/glm.hpp>

#include "platform/registry.h"

namespace engine {
class Camera;
}

namespace game {

class NewTrigger;

class EdgePointer : public engine::Component {
 public:
  float margin = 56.0f;         // canvas units between the arrow's centre and the screen's edge
  float topMargin = 250.0f;     // the same at the top, below the coin pill and the level text
  float bubbleOffset = 150.0f;  // canvas units from the arrow back to the price bubble

  // The pad pointed at this frame, null when the indicator is hidden or points at something else.
  NewTrigger* Pointed() const { return pointed.get(); }
  // Whether the indicator shows this frame.
  bool Shown() const { return shown; }

  // Whether a world point is on screen clear of the screen's edges and the HUD's top band: what
  // the player sees without looking for it.
  static bool InView(const engine::Camera& camera, glm::vec3 point, glm::vec2 screen);

  void onLateFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  NewTrigger* Choose(const engine::Camera& camera, glm::vec2 screen) const;
  void Hide();

  engine::Ref<NewTrigger> pointed;
  bool shown = false;
};

}  // namespace game

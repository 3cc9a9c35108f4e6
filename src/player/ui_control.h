// The floating joystick: a press outside the UI puts the ring under the finger, dragging moves
// the knob up to 50 UI units away (then the ring creeps after the finger), and the stick
// publishes a direction and a smoothed drive value. It also decides, per press, whether the
// press is on the UI. WASD and the arrow keys drive it as an unseen stick at full deflection
// while no press is held. Child 0 of its object is the ring, child 1 the knob; its object
// shares the HUD canvas's local frame.
#pragma once

#include "platform/game_static.h"
#include "platform/input.h"
#include "platform/registry.h"
#include "platform/ui.h"
#include "platform/visual.h"

namespace game {

class UI_Control : public engine::Component {
 public:
  static inline engine::GameStatic<UI_Control*> ui_Control{nullptr};
  static inline engine::GameStatic<float> speed{0.0f};

  glm::vec3 GetDir() const;
  void CloseControl();
  void FixPos();
  bool IsOverUi_Android() const;

  // The walking keys' direction (x right, y up; diagonals of length 1), zero when none or
  // opposite keys are held.
  static glm::vec2 KeyDirection(const engine::Input& in);
  // Whether any walking key is down, even when opposite keys cancel out: to a pay pad that is a
  // held press, like a finger resting on the screen.
  static bool WalkKeyHeld(const engine::Input& in);
  // Whether the keys drive this frame: a walking key is held and no press is held or ending.
  static bool KeysDrive(const engine::Input& in);
  void Init() { ui_Control = this; }

  int creationOrder() const override { return -1; }
  // The joystick publishes itself as it is created, before the components that read it.
  void onCreate() override { Init(); }
  void onFirstFrame() override;
  void onFrame() override;
  void onDestroyed() override {
    if (ui_Control == this) ui_Control = nullptr;
  }

  // For tests and the renderer.
  glm::vec3 RingPosition() const;
  glm::vec3 KnobPosition() const;

  static void Register(engine::ComponentRegistry& r);

 private:
  // Whether the UI reports the current press over a UI element: the pointer, which follows the
  // mouse or the finger that made the press (not a second finger), so a click on a button
  // counts as on the UI as a desktop player expects.
  bool PressIsOverUi() const;
  // The touch of the finger that made the primary press, or null (a mouse press, none held).
  static const engine::Touch* PrimaryTouch(const engine::Input& in);
  // Dead zone and boost of a raw deflection (0 to 1), smoothing, cap: sets `speed`.
  void Drive(float deflection);

  // Below this, a drive value easing towards 0 in the dead zone is 0.
  static constexpr float kRestBelow = 0.01f;

  engine::Ref<engine::GameObject> cvsRect;
  engine::Ref<engine::Camera> UICamera;
  engine::Ref<engine::GameObject> bigCircle;
  engine::Ref<engine::GameObject> circle;
  glm::vec2 _pos{1.0f, 1.0f};
  glm::vec3 dir{0.0f};
  float currentAnmSpeed = 0.0f;
  glm::vec3 pressStart{0.0f};  // where the current press began, in canvas units
  bool keysDriving = false;    // the keys drove the stick last frame
};

}  // namespace game

// The settings button and its panel: the button on this object opens and closes the panel, the
// button on the panel's child 1 flips its mark (that child's child 0), and a tap that starts
// outside every UI element closes the panel. What the mark stands for is bound in level data.
#pragma once

#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class SettingControl : public engine::Component {
 public:
  engine::Ref<engine::Button> setBtn;  // found on this object at creation
  engine::Ref<engine::GameObject> show;

  void OpenSet();
  void ChangeState();

  void onCreate() override;
  // Late, so the joystick has already decided for this frame whether the press is on the UI.
  void onLateFrame() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

// The HUD: the coin label and its background that widens with the digits, the level text, the
// joystick reference, and the flag telling the player controls that a press is on the UI.
#pragma once

#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class UI_Control;

class UI_Manager : public engine::Component {
 public:
  engine::Ref<game::UI_Control> UI_Control;
  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::UiRect> coinBGImg;
  engine::Ref<engine::Text> levelText;

  static inline engine::Ref<engine::Text> CoinText;
  static inline engine::Ref<engine::UiRect> CoinBGImg;
  static inline bool InUI = false;

  void Init();
  // Shows a balance and sizes the coin background to its digit count.
  static void Coin(int value);
  // Sets the local scale of the coin icon (child 0 of the coin label).
  static void CoinScale(glm::vec3 scale);
  static engine::LifeRef CoinIconLife();
  // Digits as the HUD counts them: in single precision, so 99999996..99999999 count nine.
  static int DigitCount(int value);
  static float CoinBackgroundWidth(int value) { return static_cast<float>(DigitCount(value)) * 27.16f + 50.0f; }

  static void ResetStatics();
  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

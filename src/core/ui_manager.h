// The HUD: the coin label and its background that widens with the digits (counting up or down
// to a new balance), the level text, the joystick's object, and the flag telling the player
// controls that a press is on the UI.
#pragma once

#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class UI_Manager : public engine::Component {
 public:
  engine::Ref<engine::GameObject> UI_Control;  // the joystick's object (the joystick publishes itself)
  engine::Ref<engine::Text> coinText;
  engine::Ref<engine::UiRect> coinBGImg;
  engine::Ref<engine::Text> levelText;
  engine::Ref<engine::Text> airportText;  // "Airport 2: Seaside", under the level; may be null

  static inline engine::GameStatic<engine::Ref<engine::Text>> CoinText;
  static inline engine::GameStatic<engine::Ref<engine::UiRect>> CoinBGImg;
  static inline engine::GameStatic<bool> InUI{false};

  void Init();
  // Shows a balance and sizes the coin background to the digits shown. The first balance shows
  // at once; after that the label counts from what it shows to the new balance over
  // CountSeconds (the balance itself has already changed).
  static void Coin(int value);
  static constexpr float CountSeconds = 0.6f;
  // The balance the label is counting to, and whether it has got there.
  static int CoinTarget() { return target; }
  static bool Counting() { return counting; }
  // Sets the local scale of the coin icon (child 0 of the coin label).
  static void CoinScale(glm::vec3 scale);
  static engine::LifeRef CoinIconLife();
  // Digits as the HUD counts them: in single precision, so 99999996..99999999 count nine.
  static int DigitCount(int value);
  static float CoinBackgroundWidth(int value) { return static_cast<float>(DigitCount(value)) * 27.16f + 50.0f; }

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  static void Show(int value);
  static inline engine::GameStatic<int> target{0}, countFrom{0}, shown{0};
  static inline engine::GameStatic<bool> shownOnce{false}, counting{false};
  static inline engine::GameStatic<float> countTime{0.0f};
};

}  // namespace game

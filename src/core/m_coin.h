// The coin wallet: one balance in the store (it stops at the int limits), changed only through
// GetCoin, which also asks the haptic gate for a pulse, updates the HUD and pulses the coin icon.
#pragma once

#include <functional>

#include "platform/game_static.h"
#include "platform/tween.h"

namespace game {

class M_Coin {
 public:
  static int Coin();
  static void GetCoin(int num);
  // Hears every change of the balance as it is made (the autoplay bot's books); may be empty.
  static inline engine::GameStatic<std::function<void(int num)>> listener;

 private:
  static void SetCoin(int value);
  static inline engine::GameStatic<engine::Tween> scale;  // the grow half of the latest pulse
};

}  // namespace game

// The coin wallet: one balance in the store, changed only through GetCoin, which also asks the
// haptic gate for a pulse, updates the HUD and pulses the coin icon.
#pragma once

#include "platform/tween.h"

namespace game {

class M_Coin {
 public:
  static int Coin();
  static void GetCoin(int num);
  static void ResetStatics() { scale = engine::Tween(); }

 private:
  static void SetCoin(int value);
  static inline engine::Tween scale;  // the grow half of the latest pulse
};

}  // namespace game

#include "core/m_coin.h"

#include <algorithm>
#include <climits>

#include "core/game_context.h"
#include "core/m_main.h"
#include "core/ui_manager.h"

namespace game {

int M_Coin::Coin() { return GetOrCreateInt("Coin", 1000); }

void M_Coin::SetCoin(int value) { World().prefs().setInt("Coin", value); }

void M_Coin::GetCoin(int num) {
  M_Main::Shake();
  // The balance stops at the int limits instead of wrapping round to the other end.
  const long long sum = static_cast<long long>(Coin()) + num;
  SetCoin(static_cast<int>(std::clamp<long long>(sum, INT_MIN, INT_MAX)));
  if (listener) listener(num);
  UI_Manager::Coin(Coin());
  // A newer pulse stops the older grow half where it stands; its shrink half never starts.
  if (scale.isRunning()) scale.kill();
  auto& tweens = World().tweens();
  engine::LifeRef icon = UI_Manager::CoinIconLife();
  scale = tweens.value(1.0f, 1.3f, 0.2f, [](float x) { UI_Manager::CoinScale(glm::vec3(x)); }, icon);
  scale.onComplete([icon] {
    World().tweens().value(1.3f, 1.0f, 0.2f, [](float x) { UI_Manager::CoinScale(glm::vec3(x)); }, icon);
  });
}

}  // namespace game

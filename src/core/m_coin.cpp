#include "core/m_coin.h"

#include "core/game_context.h"
#include "core/m_main.h"
#include "core/ui_manager.h"

namespace game {

int M_Coin::Coin() { return GetOrCreateInt("Coin", 1000); }

void M_Coin::SetCoin(int value) { World().prefs().setInt("Coin", value); }

void M_Coin::GetCoin(int num) {
  M_Main::Shake();
  SetCoin(Coin() + num);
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

/*
 * Keeps the coin label and its background in step with the balance. Init publishes the scene's
 * references as statics, which Coin, Show and the icon helpers then read, so it has to run before
 * a balance can appear. Coin only sets the goal and the start of a count; onFrame advances it, and
 * every number goes through Show, so text and width change together.
 */
#include "core/ui_manager.h"

#include <algorithm>
#include <cmath>

#include "core/m_coin.h"
#include "platform/ease.h"
#include "platform/visual.h"
#include "platform/world.h"

namespace game {

void UI_Manager::Init() {
  CoinText = coinText;
  CoinBGImg = coinBGImg;
  M_Coin::GetCoin(0);
}

int UI_Manager::DigitCount(int value) {
  // Counts the powers of ten not above the value: 250 passes 1, 10 and 100, giving 3 digits and a
  // width of 131.48. Zero and negatives give 0, which leaves the bare 50.
  const float v = static_cast<float>(value);
  int p = 0;
  while (std::pow(10.0f, static_cast<float>(p)) <= v) ++p;
  return p;
}

void UI_Manager::Coin(int value) {
  target = value;
  // Without a label shownOnce stays false, so the first balance after one exists still appears at
  // once.
  if (!shownOnce || !CoinText) {
    shownOnce = CoinText.get() != nullptr;
    counting = false;
    Show(value);
    return;
  }
  // Counts on from the number on show, so a run of changes never jumps back.
  countFrom = shown;
  // A change in mid-count gets the full time again: 100 to 200, interrupted at 150 by 300, runs
  // from 150 to 300.
  countTime = 0.0f;
  counting = countFrom != value;
}

void UI_Manager::Show(int value) {
  shown = value;
  if (auto* t = CoinText.get()) t->text = std::to_string(value);
  if (auto* bg = CoinBGImg.get()) bg->size = {CoinBackgroundWidth(value), 60.0f};
}

void UI_Manager::onFrame() {
  if (!counting) return;
  countTime += world().unscaledDeltaTime();
  const float x = std::min(countTime / CountSeconds, 1.0f);
  // Doubles hold every int exactly, where a float would lose single coins in large balances.
  // Halfway through, OutQuad gives 0.75, so 100 to 200 shows 175.
  const double eased = engine::evaluateEase(engine::Ease::OutQuad, x);
  const double shown = static_cast<double>(countFrom) + (static_cast<double>(target) - countFrom) * eased;
  Show(x >= 1.0f ? target : static_cast<int>(std::llround(shown)));
  counting = x < 1.0f;
}

void UI_Manager::CoinScale(glm::vec3 scale) {
  auto* t = CoinText.get();
  if (!t || t->gameObject().childCount() == 0) return;
  t->gameObject().child(0)->setLocalScale(scale);
}

engine::LifeRef UI_Manager::CoinIconLife() {
  auto* t = CoinText.get();
  if (!t || t->gameObject().childCount() == 0) return {};
  return t->gameObject().child(0)->lifeRef();
}

void UI_Manager::Register(engine::ComponentRegistry& r) {
  r.add<UI_Manager>("UI_Manager")
      .field("UI_Control", &UI_Manager::UI_Control, engine::Required)
      .field("coinText", &UI_Manager::coinText, engine::Required)
      .field("coinBGImg", &UI_Manager::coinBGImg, engine::Required)
      .field("airportText", &UI_Manager::airportText)
      .field("levelText", &UI_Manager::levelText, engine::Required)
      .check([](const UI_Manager& m, engine::LayoutCheck& out) {
        // The joystick lays itself out in the canvas (child 0) as the UI camera (its child 0) sees it.
        const engine::GameObject* canvas = m.gameObject().child(0);
        if (!canvas || !canvas->child(0) || !canvas->child(0)->getComponent<engine::Camera>())
          out.problem("", "needs the HUD canvas at child 0, with the UI camera at its child 0");
        if (const engine::Text* t = m.coinText.get(); t && !t->gameObject().child(0))
          out.problem("coinText", "needs child 0, the coin icon that pulses with the balance");
      });
}

}  // namespace game

/*
 * Runs the flash as a chain of delayed calls: PeopleComing waits 1 s for LightChange, which turns
 * both lights green and schedules PeopleCame and BagCame, each putting its own light back to red
 * 0.6 s later. The strings handed to invoke are the action names bound in the constructor.
 */
#include "passengers/check_light.h"

#include "core/ui_feedback.h"

namespace game {

namespace {

void show(const engine::Ref<engine::GameObject>& o, bool on) {
  // An empty reference is skipped, so the remaining lights still switch.
  if (o) o->setActive(on);
}

}  // namespace

CheckLight::CheckLight() {
  bindAction("LightChange", [this] { LightChange(); });
  bindAction("PeopleCame", [this] { PeopleCame(); });
  bindAction("BagCame", [this] { BagCame(); });
}

void CheckLight::PeopleComing() { invoke("LightChange", 1.0f); }

void CheckLight::LightChange() {
  show(redPeo, false);
  show(greenPeo, true);
  if (greenPeo) UI_Feedback::Filled(greenPeo->position());
  invoke("PeopleCame", 0.6f);
  BagComing();
}

void CheckLight::BagComing() {
  show(redBag, false);
  show(greenBag, true);
  invoke("BagCame", 0.6f);
}

void CheckLight::PeopleCame() {
  show(redPeo, true);
  show(greenPeo, false);
}

void CheckLight::BagCame() {
  show(redBag, true);
  show(greenBag, false);
}

void CheckLight::Register(engine::ComponentRegistry& r) {
  r.add<CheckLight>("CheckLight")
      .field("redPeo", &CheckLight::redPeo, engine::Required)
      .field("greenPeo", &CheckLight::greenPeo, engine::Required)
      .field("redBag", &CheckLight::redBag, engine::Required)
      .field("greenBag", &CheckLight::greenBag, engine::Required);
}

}  // namespace game

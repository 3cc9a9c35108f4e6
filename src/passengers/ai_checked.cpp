/*
 * Brings the clerk to its counter: onCreate finds the CheckedTrigger two levels up, Init moves the
 * clerk under it and starts the walk to aiPos, and the end of that walk reports the clerk through
 * AIArrive.
 */
#include "passengers/ai_checked.h"

#include "passengers/checked_trigger.h"
#include "platform/engine.h"

namespace game {

void AIChecked::onCreate() {
  engine::GameObject* holder = gameObject().parent();
  engine::GameObject* counter = holder ? holder->parent() : nullptr;
  if (auto* ct = counter ? counter->getComponent<CheckedTrigger>() : nullptr) Init(*ct);
  if (anm) anm->setBool("Cut", true);
}

void AIChecked::Init(CheckedTrigger& tarTrigger) {
  gameObject().setParent(&tarTrigger.gameObject(), true);
  // Without aiPos the target is the clerk's own position, so the 1 s tween still runs and AIArrive
  // is still called.
  const glm::vec3 to = tarTrigger.aiPos ? tarTrigger.aiPos->position() : gameObject().position();
  // Either object may be destroyed during the walk, so the callback holds checked references
  // instead of pointers.
  engine::Ref<AIChecked> self(this);
  engine::Ref<CheckedTrigger> counter(tarTrigger);
  // Looks at the target at the clerk's own height, which keeps it from tilting.
  if (tarTrigger.aiPos) gameObject().lookAt(glm::vec3(to.x, gameObject().position().y, to.z));
  engine::tweenPosition(gameObject(), to, 1.0f).onComplete([self, counter] {
    if (!self || !counter) return;
    // Faces the passengers' side once in place, as the counter's clerk should.
    if (counter->aiPos) self->gameObject().setRotation(counter->aiPos->rotation());
    counter->AIArrive(self.get());
  });
}

void AIChecked::OpenAndChangeCheckProgressBar(float progress) {
  auto* img = progressImg.get();
  if (!img) return;
  if (auto* bar = img->gameObject().parent()) bar->setActive(true);
  img->fillAmount = progress;
}

void AIChecked::Register(engine::ComponentRegistry& r) {
  r.add<AIChecked>("AIChecked")
      .field("anm", &AIChecked::anm, engine::Required)
      .field("progressImg", &AIChecked::progressImg, engine::Required);
}

}  // namespace game

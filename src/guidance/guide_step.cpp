/*
 * Counts the watched object's active children each frame and switches its own object off when the
 * step is done.
 */
#include "guidance/guide_step.h"

namespace game {

void GuideStep::onFrame() {
  const engine::GameObject* w = watch.get();
  if (!w || !w->activeInHierarchy()) return;
  std::size_t held = 0;  // children switched on: the items lying there
  for (std::size_t i = 0; i < w->childCount(); ++i)
    if (w->child(i)->activeSelf()) ++held;
  // Remembered across frames, so a pile that starts empty is not taken for an emptied one: counts
  // 0, 2, 0 finish only at the last.
  if (held > 0) seenFilled = true;
  const bool done = until == StepUntil::filled ? held > 0 : seenFilled && held == 0;
  if (done) gameObject().setActive(false);
}

void GuideStep::Register(engine::ComponentRegistry& r) {
  r.add<GuideStep>("GuideStep")
      .field("watch", &GuideStep::watch, engine::Required)
      .enumField("until", &GuideStep::until, {{"filled", StepUntil::filled}, {"emptied", StepUntil::emptied}});
}

}  // namespace game

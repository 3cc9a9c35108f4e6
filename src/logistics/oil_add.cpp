/*
 * Offers the last child of the station, its top barrel, to the flight control once enough unpaused
 * frames have been counted and the station holds something.
 */
#include "logistics/oil_add.h"

#include "logistics/oir_trigger.h"
#include "platform/world.h"

namespace game {

void OilAdd::onFrame() {
  // A paused frame is not counted: the feeder must not fuel a frozen plane.
  if (world().deltaTime() <= 0.0f) return;
  interval += 1.0f;
  engine::GameObject* station = gameObject().childCount() > 0 ? gameObject().child(0) : nullptr;
  if (interval <= maxInterval || !station || station->childCount() == 0) return;
  // Cleared before the offer, whose result is ignored: after a refusal, or with control unset, the
  // next offer comes a full count later, on the 141st counted frame with maxInterval 140.
  interval = 0.0f;
  if (control) control->AddOilForFirst(station->child(station->childCount() - 1));
}

void OilAdd::Register(engine::ComponentRegistry& r) {
  r.add<OilAdd>("OilAdd")
      .field("control", &OilAdd::control, engine::Required)
      .check([](const OilAdd& f, engine::LayoutCheck& out) {
        if (!f.control) out.problem("control", "the feeder needs the flight control it fuels");
        const engine::GameObject* station = f.gameObject().childCount() > 0 ? f.gameObject().child(0) : nullptr;
        const OirTrigger* t = station ? station->getComponent<OirTrigger>() : nullptr;
        if (!t || t->getput != GetPut::Put) out.problem("", "the feeder's child 0 must be a Put station (OirTrigger)");
      });
}

}  // namespace game

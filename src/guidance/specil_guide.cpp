/*
 * Shows or hides one hint object according to a purchase count kept in the preferences. onCreate
 * finds the class number, from the parent's shop zone or from the flight control, and makes sure
 * the count exists. onFrame then reads the count again each time, so a new purchase takes effect
 * without a message to the hint.
 */
#include "guidance/specil_guide.h"

#include "flights/airport_control.h"
#include "platform/world.h"
#include "upgrades/level_up_trigger.h"

namespace game {

namespace {

// Stops with null when the tree ends before the given number of levels.
const engine::GameObject* up(const engine::GameObject& o, int levels) {
  const engine::GameObject* p = &o;
  for (int i = 0; i < levels && p; ++i) p = p->parent();
  return p;
}

const AirportControl* flightControlOf(const engine::GameObject& hint) {
  const engine::GameObject* o = up(hint, 3);
  return o ? o->getComponent<AirportControl>() : nullptr;
}

}  // namespace

// The hint sits below this object rather than being it, so hiding it leaves this component's own
// object on.
engine::GameObject* SpecilGuide::Hint() const {
  engine::GameObject* holder = gameObject().childCount() > 0 ? gameObject().child(0) : nullptr;
  return holder && holder->childCount() > 0 ? holder->child(0) : nullptr;
}

void SpecilGuide::onCreate() {
  if (manager) {
    const engine::GameObject* parent = gameObject().parent();
    if (const auto* zone = parent ? parent->getComponent<LevelUpTrigger>() : nullptr) classNum = zone->classNum;
    else world().log().write("shop hint \"" + gameObject().path() + "\": no shop zone on its parent");
  } else if (const AirportControl* control = flightControlOf(gameObject())) {
    classNum = control->classNum;
  } else {
    // classNum keeps its earlier value here, and the count key below is built from that.
    world().log().write("shop hint \"" + gameObject().path() + "\": no flight control three levels up");
  }
  auto& prefs = world().prefs();
  if (!prefs.hasKey(CountKey(classNum))) prefs.setInt(CountKey(classNum), 0);
}

void SpecilGuide::onFrame() {
  const int bought = world().prefs().getInt(CountKey(classNum));
  // The two kinds switch over at the same count: with 0 or 1 bought the shop hint shows, with 2 or
  // more the flight-control hint does.
  if (engine::GameObject* hint = Hint()) hint->setActive(manager ? bought < 2 : bought > 1);
}

void SpecilGuide::Register(engine::ComponentRegistry& r) {
  r.add<SpecilGuide>("SpecilGuide")
      .field("manager", &SpecilGuide::manager)
      .check([](const SpecilGuide& g, engine::LayoutCheck& out) {
        const engine::GameObject& o = g.gameObject();
        if (o.childCount() == 0 || o.child(0)->childCount() == 0)
          out.problem("", "needs its hint object at child 0 of child 0");
        if (g.manager) {
          if (!o.parent() || !o.parent()->getComponent<LevelUpTrigger>())
            out.problem("manager", "a shop hint needs a LevelUpTrigger on its parent, to read its class from");
        } else if (!flightControlOf(o)) {
          out.problem("manager", "a flight-control hint needs an AirportControl three levels up, to read its class from");
        }
      });
}

}  // namespace game

// Unlock zones built in code, laid out as a level file would have them: the zone with its trigger
// box and NewTrigger, child 0 the pay pad (its child 2 the price label, child 3 the fill image),
// child 1 the built object, hidden.
#pragma once

#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "unlocking/build_type.h"
#include "unlocking/new_trigger.h"

namespace test_support {

// One zone as a level file would lay it out: what it builds, its price, whether it shows, where.
struct ZoneLayout {
  const char* name;
  game::BuildType type = game::BuildType::ori;
  int typeNum = 0;
  int cost = 100;
  bool padVisible = true;
  bool active = true;  // false: dormant until a zone before it switches it on
  glm::vec3 at{0.0f};
};

inline game::NewTrigger& buildZone(engine::World& world, engine::GameObject& parent, const ZoneLayout& s) {
  auto& o = world.createObject(s.name, &parent);
  o.setActive(s.active);
  o.setLocalPosition(s.at);
  auto& pad = world.createObject("Pad", &o);
  pad.setActive(s.padVisible);
  for (const char* n : {"Base", "Outline", "Label", "Fill"}) world.createObject(n, &pad);
  auto& label = pad.child(2)->addComponent<engine::Text>();
  pad.child(3)->addComponent<engine::Image>().fillMethod = engine::FillMethod::Vertical;
  world.createObject("Built", &o).setActive(false);
  auto& box = o.addComponent<engine::BoxCollider>();
  box.isTrigger = true;
  box.size = {2.0f, 1.0f, 2.0f};
  auto& z = o.addComponent<game::NewTrigger>();
  z.buildType = s.type;
  z.typeNum = s.typeNum;
  z.needMaxNum = s.cost;
  z.numText = label;
  return z;
}

// Writes every zone under `root` (switched off or not) that `pick` chooses as paid into the
// preferences, and every shop's pan among them as seen, so that the next start rebuilds all of it
// in its first frame.
template <class Pick>
void markZonesPaid(engine::World& world, const engine::GameObject& root, const Pick& pick) {
  if (const auto* z = root.getComponent<game::NewTrigger>(); z && pick(*z)) {
    world.prefs().setInt(z->SaveKey(), 0);
    if (!z->LookKey().empty()) world.prefs().setInt(z->LookKey(), 0);
  }
  for (std::size_t i = 0; i < root.childCount(); ++i) markZonesPaid(world, *root.child(i), pick);
}

// Every zone; addPlane zones only when asked: without them each wing keeps its one plane.
inline void markZonesPaid(engine::World& world, const engine::GameObject& root, bool addPlanes = false) {
  markZonesPaid(world, root, [addPlanes](const game::NewTrigger& z) { return addPlanes || z.buildType != game::BuildType::addPlane; });
}

}  // namespace test_support

// Unlock zones built in code, laid out as a level file would have them: the zone with its trigger
// box and NewTrigger, child 0 the pay pad (its child 2 the price label, child 3 the fill image),
// child 1 the built object, hidden.
#pragma once

#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "unlocking/new_trigger.h"

namespace test_support {

struct ZoneSpec {
  const char* name;
  game::BuildType type = game::BuildType::ori;
  int typeNum = 0;
  int cost = 100;
  bool padVisible = true;
  bool active = true;  // false: dormant until a zone before it switches it on
  glm::vec3 at{0.0f};
};

inline game::NewTrigger& buildZone(engine::World& world, engine::GameObject& parent, const ZoneSpec& s) {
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

}  // namespace test_support

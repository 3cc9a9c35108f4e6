// The fixed layout of a fuel site, through which its conveyor, stations, feeder and worker find
// each other:
//   child 0: belt group; child 0 of it: the belt (Conveyor), barrels on the belt its children
//   child 1: Get station group; child 2: Put station group (with the feeder OilAdd). In each:
//            child 0 the station (OirTrigger, its barrels its children), child 1 the slot
//            markers, child 2 the full marker, child 3 -> child 1 the count label (Put only)
//   child 3: the spawn point
//   child 4 -> child 0: the worker (AIWorker), inactive until hired
// The belt scroller (MatOffset) sits two levels below the site, which is child 0 of its parent.
#pragma once

#include <initializer_list>
#include <string>

#include "platform/object.h"
#include "platform/registry.h"

namespace game::fuel_site {

// The object reached by following child indexes from `o`, or null where one is missing.
inline engine::GameObject* Descend(const engine::GameObject* o, std::initializer_list<std::size_t> path) {
  for (std::size_t i : path) {
    if (!o || i >= o->childCount()) return nullptr;
    o = o->child(i);
  }
  return const_cast<engine::GameObject*>(o);
}

// Level checks shared by the site's components.
// Every child of `holder` must be a carried item (a barrel placed in the level, or none).
void CheckOnlyItems(const engine::GameObject& holder, engine::LayoutCheck& out, const std::string& what);
// The whole site around a conveyor's belt.
void CheckSite(const engine::GameObject& belt, engine::LayoutCheck& out);

}  // namespace game::fuel_site

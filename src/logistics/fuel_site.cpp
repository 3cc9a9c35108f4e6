/*
 * Checks a level against the fixed tree of a fuel site, because the site's components reach each
 * other by child index and count barrels with childCount. CheckSite climbs from the belt to the
 * site, tests that the needed places exist, then that the stations, feeder and worker carry their
 * components. Problems are added to the caller's LayoutCheck.
 */
#include "logistics/fuel_site.h"

#include "logistics/ai_worker.h"
#include "logistics/conveyor.h"
#include "logistics/item_control.h"
#include "logistics/oil_add.h"
#include "logistics/oir_trigger.h"

namespace game::fuel_site {

void CheckOnlyItems(const engine::GameObject& holder, engine::LayoutCheck& out, const std::string& what) {
  // A stray child would be counted as a barrel, for instance by HandNum or OnBelt, and use up
  // capacity.
  for (std::size_t i = 0; i < holder.childCount(); ++i)
    if (!holder.child(i)->getComponent<ItemControl>())
      out.problem("", what + " holds only carried items; child \"" + holder.child(i)->name() + "\" is not one");
}

void CheckSite(const engine::GameObject& belt, engine::LayoutCheck& out) {
  const engine::GameObject* group = belt.parent();
  const engine::GameObject* site = group ? group->parent() : nullptr;
  if (!site || belt.siblingIndex() != 0 || group->siblingIndex() != 0) {
    out.problem("", "the belt must be child 0 of child 0 of its fuel site");
    // Without a proper site the paths below would lead nowhere or to unrelated objects, so nothing
    // more is tested.
    return;
  }
  CheckOnlyItems(belt, out, "the belt");
  struct Need {
    std::initializer_list<std::size_t> path;
    const char* what;
  };
  const Need needs[] = {{{1, 0}, "child 1 -> child 0: the Get station"},
                        {{2, 0}, "child 2 -> child 0: the Put station"},
                        {{3}, "child 3: the spawn point"},
                        {{4, 0}, "child 4 -> child 0: the worker"}};
  for (const auto& n : needs)
    if (!Descend(site, n.path)) out.problem("", std::string("the fuel site \"") + site->path() + "\" needs " + n.what);
  auto station = [&](std::size_t group, GetPut role, const char* name) {
    const engine::GameObject* s = Descend(site, {group, 0});
    const OirTrigger* t = s ? s->getComponent<OirTrigger>() : nullptr;
    // A missing station was already reported by the loop above, so only one that is present but
    // has no OirTrigger, or the wrong role, is a problem here.
    if (s && (!t || t->getput != role))
      out.problem("", std::string("the fuel site's child ") + std::to_string(group) + " -> child 0 must be an OirTrigger with getput " + name);
  };
  station(1, GetPut::Get, "Get");
  station(2, GetPut::Put, "Put");
  if (const engine::GameObject* put = Descend(site, {2}); put && !put->getComponent<OilAdd>())
    out.problem("", "the fuel site's Put station group (child 2) needs the feeder OilAdd");
  if (const engine::GameObject* w = Descend(site, {4, 0}); w && !w->getComponent<AIWorker>())
    out.problem("", "the fuel site's child 4 -> child 0 must be the worker (AIWorker)");
}

}  // namespace game::fuel_site

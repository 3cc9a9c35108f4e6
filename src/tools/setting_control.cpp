/*
 * Finds the panel's toggle and mark by child position, through two helpers that the click handlers
 * and the layout check share. onCreate ties the two buttons to OpenSet and ChangeState, which flip
 * the active state of the panel and the mark. At run time a missing part is skipped quietly; the
 * check in Register is what reports it.
 */
#include "tools/setting_control.h"

#include "core/ui_manager.h"
#include "platform/world.h"

namespace game {

namespace {

// The count test guards child(1), and null comes back for a missing panel, so callers need only
// one test.
engine::GameObject* toggleOf(const engine::GameObject* panel) {
  return panel && panel->childCount() > 1 ? panel->child(1) : nullptr;
}

engine::GameObject* markOf(const engine::GameObject* panel) {
  engine::GameObject* toggle = toggleOf(panel);
  return toggle && toggle->childCount() > 0 ? toggle->child(0) : nullptr;
}

}  // namespace

void SettingControl::onCreate() {
  setBtn = gameObject().getComponent<engine::Button>();
  if (setBtn) setBtn->addClickAction([this] { OpenSet(); });
  if (engine::GameObject* toggle = toggleOf(show.get()))
    if (auto* b = toggle->getComponent<engine::Button>()) b->addClickAction([this] { ChangeState(); });
}

void SettingControl::OpenSet() {
  if (show) show->setActive(!show->activeSelf());
}

void SettingControl::ChangeState() {
  if (engine::GameObject* mark = markOf(show.get())) mark->setActive(!mark->activeSelf());
}

void SettingControl::onLateFrame() {
  // Without the InUI test, a press on the settings button could close the panel here and its click
  // then flip it open again.
  if (world().input().primaryDown() && !UI_Manager::InUI && show) show->setActive(false);
}

void SettingControl::Register(engine::ComponentRegistry& r) {
  r.add<SettingControl>("SettingControl")
      .field("show", &SettingControl::show, engine::Required)
      .check([](const SettingControl& s, engine::LayoutCheck& out) {
        if (!s.gameObject().getComponent<engine::Button>()) out.problem("", "its object has no Button (the settings button)");
        if (!s.show) return;
        const engine::GameObject* toggle = toggleOf(s.show.get());
        if (!toggle || !toggle->getComponent<engine::Button>())
          out.problem("show", "child 1 of the panel \"" + s.show->path() + "\" must carry a Button (the toggle)");
        else if (!markOf(s.show.get()))
          out.problem("show", "the toggle \"" + toggle->path() + "\" needs a child 0 (its mark)");
      });
}

}  // namespace game

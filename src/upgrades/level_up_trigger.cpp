/*
 * Turns the player's steps on and off a shop zone into opening and closing the shared shop panel,
 * and scales the zone's visible pad to match. Entering hands this zone to the panel as its opener,
 * and leaving closes the panel only while this zone still is that opener. Register declares the
 * two fields that pick the shop and the layout checks that the callbacks rely on.
 */
#include "upgrades/level_up_trigger.h"

#include "core/level_up_manager.h"
#include "platform/object_tweens.h"
#include "platform/physics.h"
#include "upgrades/level_up_ui.h"

namespace game {

namespace {

bool isPlayerRoot(const engine::Collider& other) { return other.gameObject().name() == "PlayerRoot"; }

}  // namespace

void LevelUpTrigger::ScalePad(float to) {
  // A zone without children skips the tween, so the shop itself still opens and closes.
  engine::GameObject* pad = gameObject().childCount() > 0 ? gameObject().child(0) : nullptr;
  if (!pad) return;
  // A newer move takes over from where the pad stands.
  padScale.kill();
  padScale = engine::tweenScale(*pad, glm::vec3(to), 0.3f);
}

void LevelUpTrigger::onTriggerEnter(engine::Collider& other) {
  if (!isPlayerRoot(other)) return;
  // The pad grows whether or not a panel exists to show the shop.
  if (LevelUpUI::instance) LevelUpUI::instance->Show(classNum, static_cast<int>(type), this);
  ScalePad(1.2f);
}

void LevelUpTrigger::onTriggerLeave(engine::Collider& other) {
  if (!isPlayerRoot(other)) return;
  ScalePad(1.0f);
  // Stepping from one shop pad onto the next keeps the next one's panel.
  if (LevelUpUI::instance && LevelUpUI::instance->OpenedBy(this)) LevelUpUI::instance->CloseUI();
}

void LevelUpTrigger::Register(engine::ComponentRegistry& r) {
  r.add<LevelUpTrigger>("LevelUpTrigger")
      .enumField("type", &LevelUpTrigger::type, {{"Manager", LevelUpType::Manager}, {"HR", LevelUpType::HR}},
                 engine::Required)
      .field("classNum", &LevelUpTrigger::classNum, engine::Required)
      .check([](const LevelUpTrigger& t, engine::LayoutCheck& out) {
        const engine::GameObject& o = t.gameObject();
        if (o.childCount() == 0) out.problem("", "needs its visible pad at child 0");
        if (t.classNum < 0 || t.classNum >= LevelUpManager::classAmont)
          out.problem("classNum", "must be a class index from 0 to " + std::to_string(LevelUpManager::classAmont - 1) +
                                      ", got " + std::to_string(t.classNum));
        const auto* zone = o.getComponent<engine::Collider>();
        if (!zone || !zone->isTrigger) out.problem("", "its object needs a trigger collider (the zone the player steps on)");
        // Compared as a number, because an enum variable can hold a value that none of its names
        // has.
        const int type = static_cast<int>(t.type);
        if (type != 0 && type != 1) out.problem("type", "must be Manager or HR, got " + std::to_string(type));
      });
}

}  // namespace game

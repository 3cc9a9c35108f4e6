/*
 * Moves barrels between a station's pile and the carriers in its trigger zone. A physics stay
 * event goes to TakeFrom or GiveTo by getput; these find the carrier, check for room and stock,
 * and let Count set the pace before the barrel is re-parented. The pile is the station's list of
 * children, so re-parenting is the whole transfer and Held follows at once. onFrame redraws the
 * label and full marker from that count.
 */
#include "logistics/oir_trigger.h"

#include "core/level_up_manager.h"
#include "logistics/ai_worker.h"
#include "logistics/conveyor.h"
#include "logistics/fuel_site.h"
#include "logistics/item_control.h"
#include "logistics/player_hand.h"
#include "platform/object_tweens.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace game {

namespace {

bool IsPlayer(const engine::Collider& c) { return c.gameObject().name() == "PlayerRoot"; }

// The tag sits on the collider's object and the component on its parent, so a tagged object placed
// elsewhere yields null.
AIWorker* WorkerOf(const engine::Collider& c) {
  if (c.gameObject().tag() != "Worker") return nullptr;
  engine::GameObject* parent = c.gameObject().parent();
  return parent ? parent->getComponent<AIWorker>() : nullptr;
}

}  // namespace

// Climbs from the station to its group and then the site, so it serves Get and Put stations alike.
// A result of 0 makes TakeFrom refuse everything and onFrame show the full marker.
int OirTrigger::PutMaxCount() const {
  engine::GameObject* group = gameObject().parent();
  engine::GameObject* belt = fuel_site::Descend(group ? group->parent() : nullptr, {0, 0});
  const Conveyor* c = belt ? belt->getComponent<Conveyor>() : nullptr;
  return c ? c->MaxCount() : 0;
}

glm::vec3 OirTrigger::MarkerPosition(const engine::GameObject& station, int k) {
  engine::GameObject* markers = fuel_site::Descend(station.parent(), {1});
  if (!markers || markers->childCount() == 0) return station.position();
  // k is raised to 0 before the cast, since a negative value would wrap to a huge index and pick
  // the last marker. With 8 markers, -1 gives marker 0 and 12 gives marker 7.
  const std::size_t i = std::min(static_cast<std::size_t>(std::max(k, 0)), markers->childCount() - 1);
  return markers->child(i)->position();
}

// With maxInterval 10, ten calls return false and the eleventh returns true and restarts the
// count. Callers ask after their other checks, so a full station or a carrier that cannot take
// part does not advance it.
bool OirTrigger::Count() {
  if (++interval <= maxInterval) return false;
  interval = 0;
  return true;
}

void OirTrigger::onTriggerStay(engine::Collider& other) {
  if (getput == GetPut::Put) TakeFrom(other);
  else GiveTo(other);
}

void OirTrigger::TakeFrom(engine::Collider& other) {
  if (Held() >= PutMaxCount()) return;
  engine::GameObject* barrel = nullptr;
  PlayerHand* hand = IsPlayer(other) ? PlayerHand::OfPlayer(other.gameObject()) : nullptr;
  if (hand && hand->HandItemNum() >= 1) {
    if (!Count()) return;
    barrel = hand->PutItem(ItemType::oil);
  } else if (AIWorker* worker = WorkerOf(other); worker && worker->CanPut()) {
    if (!Count()) return;
    barrel = worker->PutItem(ItemType::oil);
  }
  // A carrier holding no barrel of the kind gives nothing: the step is spent, nothing moves.
  if (!barrel) return;
  // Re-parent first: PutItem left the barrel in the carrier's stack, and Held must include it for
  // the index below. A pile of 3 becomes 4, so the barrel flies to marker 3, the first free one.
  // The marker position is in world space, hence the false.
  barrel->setParent(&gameObject(), true);
  if (auto* ic = barrel->getComponent<ItemControl>()) ic->ChangePos(MarkerPosition(gameObject(), Held() - 1), 0.3f, false);
}

void OirTrigger::GiveTo(engine::Collider& other) {
  if (Held() == 0) return;
  // The last child is the top of the pile; taking from the end keeps the remaining barrels on
  // their markers.
  engine::GameObject* top = gameObject().child(gameObject().childCount() - 1);
  PlayerHand* hand = IsPlayer(other) ? PlayerHand::OfPlayer(other.gameObject()) : nullptr;
  if (hand && hand->HandItemNum() < PlayerHand::MaxItmeNum()) {
    if (Count()) hand->GetItem(top);
  } else if (AIWorker* worker = WorkerOf(other); worker && worker->CanGet()) {
    if (Count()) worker->GetItem(top);
  }
}

void OirTrigger::onTriggerEnter(engine::Collider& other) {
  // Scales to a fixed size, not by a factor, so repeated entries do not add up. Leaving returns it
  // to 1, which assumes that is its resting scale.
  if (IsPlayer(other) && bigTrans) engine::tweenScale(*bigTrans, glm::vec3(1.2f), 0.3f);
}

void OirTrigger::onTriggerLeave(engine::Collider& other) {
  if (IsPlayer(other) && bigTrans) engine::tweenScale(*bigTrans, glm::vec3(1.0f), 0.3f);
}

void OirTrigger::onFrame() {
  engine::GameObject* group = gameObject().parent();
  if (!group) return;
  const int held = Held();
  const int cap = PutMaxCount();
  if (getput == GetPut::Put)
    if (auto* label = fuel_site::Descend(group, {3, 1}))
      if (auto* text = label->getComponent<engine::Text>()) text->text = std::to_string(held) + "/" + std::to_string(cap);
  engine::GameObject* full = fuel_site::Descend(group, {2});
  if (!full) return;
  if (held < cap) {
    full->setActive(false);
    return;
  }
  full->setActive(true);
  glm::vec3 p = full->localPosition();
  // The height follows the capacity, not the barrels held: a cap of 4 gives 1.7 and a cap of 8
  // gives 2.6.
  p.y = static_cast<float>(cap) * 0.225f + 0.8f;
  full->setLocalPosition(p);
}

void OirTrigger::Register(engine::ComponentRegistry& r) {
  r.add<OirTrigger>("OirTrigger")
      .enumField("getput", &OirTrigger::getput, {{"Get", GetPut::Get}, {"Put", GetPut::Put}}, engine::Required)
      .field("bigTrans", &OirTrigger::bigTrans)
      .check([](const OirTrigger& s, engine::LayoutCheck& out) {
        bool trigger = false;
        for (const auto& c : s.gameObject().components())
          if (auto* col = dynamic_cast<const engine::Collider*>(c.get())) trigger = trigger || col->isTrigger;
        if (!trigger) out.problem("", "a station needs a trigger collider on its object");
        // Held counts children of any kind, so a stray object would pass for a barrel.
        fuel_site::CheckOnlyItems(s.gameObject(), out, "a station's pile");
        const engine::GameObject* group = s.gameObject().parent();
        if (!group || s.gameObject().siblingIndex() != 0) {
          out.problem("", "a station must be child 0 of its station group");
          return;
        }
        // Checked at the highest level because MarkerPosition reuses the last marker when they run
        // out, which would stack barrels in one spot.
        const int need = Conveyor::MaxCountAt(LevelUpManager::MaxLevel);
        const engine::GameObject* markers = fuel_site::Descend(group, {1});
        if (!markers || static_cast<int>(markers->childCount()) < need)
          out.problem("", "the station group's child 1 needs at least " + std::to_string(need) +
                              " slot markers (the capacity at the highest oilCapacity level)");
        if (!fuel_site::Descend(group, {2})) out.problem("", "the station group needs a full marker as child 2");
        if (s.getput == GetPut::Put) {
          const engine::GameObject* label = fuel_site::Descend(group, {3, 1});
          if (!label || !label->getComponent<engine::Text>())
            out.problem("", "a Put station group needs a count label (a Text) at child 3 -> child 1");
        }
      });
}

}  // namespace game

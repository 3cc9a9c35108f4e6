/*
 * Moves oil barrels between the player's hand and the wing's park as the player's collider enters
 * and leaves a trigger zone. The wing is looked up from the zone's place in the object tree on
 * each call, so nothing is cached here. Between entry and leaving, each stay event passes the
 * zone's position to the wing's AirportControl.
 */
#include "flights/player_want_fly.h"

#include "flights/airport_control.h"
#include "logistics/item_control.h"
#include "logistics/player_hand.h"
#include "platform/object_tweens.h"
#include "platform/physics.h"

namespace game {

namespace {

bool isPlayer(const engine::Collider& c) { return c.gameObject().name() == "PlayerRoot"; }

// Two levels up from the zone, or null when either level is missing; the three lookups below pass
// that null on to their callers.
engine::GameObject* wingOf(const engine::GameObject& zone) {
  engine::GameObject* pad = zone.parent();
  return pad ? pad->parent() : nullptr;
}

}  // namespace

AirportControl* PlayerWantFly::Control() const {
  engine::GameObject* wing = wingOf(gameObject());
  return wing ? wing->getComponent<AirportControl>() : nullptr;
}

engine::GameObject* PlayerWantFly::Parked() const {
  engine::GameObject* wing = wingOf(gameObject());
  engine::GameObject* park = wing ? wing->child(8) : nullptr;
  return park ? park->child(0) : nullptr;
}

engine::GameObject* PlayerWantFly::ParkSlots() const {
  engine::GameObject* wing = wingOf(gameObject());
  engine::GameObject* park = wing ? wing->child(8) : nullptr;
  return park ? park->child(1) : nullptr;
}

void PlayerWantFly::onTriggerEnter(engine::Collider& other) {
  if (!isPlayer(other)) return;
  if (engine::GameObject* pad = gameObject().parent()) engine::tweenScale(*pad, glm::vec3(1.2f), 0.3f);
  PlayerHand* hand = PlayerHand::OfPlayer(other.gameObject());
  engine::GameObject* parked = Parked();
  engine::GameObject* slots = ParkSlots();
  if (!hand || !parked || !slots) return;
  // An empty hand or a null barrel ends the loop early; `passes` only bounds it.
  for (int i = 0; i < passes; ++i) {
    if (hand->HandItemNum() < 1) break;
    engine::GameObject* barrel = hand->PutItem(ItemType::oil);
    if (!barrel) break;
    barrel->setParent(parked, true);
    // The barrel is already among the parked children here, so its slot is the count less one:
    // with two parked before it, the count is 3 and it takes slot 2.
    engine::GameObject* slot = slots->child(parked->childCount() - 1);
    if (auto* item = barrel->getComponent<ItemControl>(); item && slot) item->ChangePos(slot->position(), 0.3f, false);
  }
}

void PlayerWantFly::onTriggerStay(engine::Collider& other) {
  if (!isPlayer(other)) return;
  if (AirportControl* control = Control()) control->PlayerInForward(gameObject().position());
}

void PlayerWantFly::onTriggerLeave(engine::Collider& other) {
  if (!isPlayer(other)) return;
  if (engine::GameObject* pad = gameObject().parent()) engine::tweenScale(*pad, glm::vec3(1.0f), 0.3f);
  PlayerHand* hand = PlayerHand::OfPlayer(other.gameObject());
  engine::GameObject* parked = Parked();
  if (!hand || !parked) return;
  // Barrels the hand has no room for stay parked, and the next entry places new ones behind them,
  // since slots go by the parked count.
  for (int i = 0; i < passes; ++i) {
    if (hand->HandItemNum() >= PlayerHand::MaxItmeNum() || parked->childCount() == 0) break;
    hand->GetItem(parked->child(0));
  }
}

void PlayerWantFly::Register(engine::ComponentRegistry& r) {
  r.add<PlayerWantFly>("PlayerWantFly").check([](const PlayerWantFly& z, engine::LayoutCheck& out) {
    if (!z.Control()) out.problem("", "the zone's parent's parent must carry the wing's AirportControl");
    else if (!z.Parked() || !z.ParkSlots())
      out.problem("", "the wing's child 8 must be the barrel park, with the parked barrels (child 0) and the park slots (child 1)");
  });
}

}  // namespace game

/*
 * Empties the player's hand toward the bin's position on each physics step the player's root stays
 * in the zone. Once the hand is empty, further steps have nothing to throw.
 */
#include "logistics/trash.h"

#include "logistics/player_hand.h"

namespace game {

void Trash::onTriggerStay(engine::Collider& other) {
  if (other.gameObject().name() != "PlayerRoot") return;
  if (PlayerHand* hand = PlayerHand::OfPlayer(other.gameObject())) hand->Trash(gameObject().position());
}

void Trash::Register(engine::ComponentRegistry& r) {
  r.add<Trash>("Trash").check([](const Trash& t, engine::LayoutCheck& out) {
    // One trigger collider of whatever shape is enough.
    for (const auto& c : t.gameObject().components())
      if (auto* col = dynamic_cast<const engine::Collider*>(c.get()); col && col->isTrigger) return;
    out.problem("", "the bin needs a trigger collider on its object");
  });
}

}  // namespace game

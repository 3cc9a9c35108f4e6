/*
 * Keeps the player's stack as the children of the hand object, with child i in Slot(i + 1).
 * Stations add with GetItem and remove with PutItem, which schedules Sorting to close gaps after
 * the caller has re-parented the item; onFrame derives the pose and the book from the child count.
 */
#include "logistics/player_hand.h"

#include "audio/sound_names.h"
#include "core/level_up_manager.h"
#include "core/m_main.h"
#include "logistics/fuel_site.h"
#include "logistics/item_control.h"
#include "platform/world.h"
#include "player/player_move.h"

namespace game {

PlayerHand* PlayerHand::OfPlayer(const engine::GameObject& playerRoot) {
  engine::GameObject* model = playerRoot.child(0);
  engine::GameObject* hand = model ? model->child(1) : nullptr;
  return hand ? hand->getComponent<PlayerHand>() : nullptr;
}

PlayerHand::PlayerHand() { bindAction("Sorting", [this] { Sorting(); }); }

int PlayerHand::MaxItmeNum() { return MaxItmeNumAt(LevelUpManager::Level(LevelUpName::capacity, 0)); }

void PlayerHand::GetItem(engine::GameObject* item) {
  if (!item) return;
  M_Main::Shake();
  world().audio().play(audio::sound::kBarrelPick, 0.8f);
  item->setParent(&gameObject(), true);
  // The item is already a child, so the count is its own slot: the second barrel goes to slot 2,
  // at height 0.9 * 2 + 0.1 = 1.9.
  if (auto* ic = item->getComponent<ItemControl>()) ic->ChangePos(Slot(HandItemNum()), 0.5f, true);
}

engine::GameObject* PlayerHand::PutItem(ItemType type) {
  engine::GameObject* found = nullptr;
  auto& o = gameObject();
  for (std::size_t i = o.childCount(); i-- > 0;) {
    auto* ic = o.child(i)->getComponent<ItemControl>();
    if (ic && ic->type == type) {
      found = o.child(i);
      break;
    }
  }
  if (found) {
    M_Main::Shake();
    world().audio().play(audio::sound::kBarrelDrop, 0.8f);
  }
  // The delay lets the caller detach the item first; otherwise Sorting would still give it a slot.
  // The name must match the action bound in the constructor.
  invoke("Sorting", 0.1f);
  return found;
}

void PlayerHand::Sorting() {
  auto& o = gameObject();
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (auto* ic = o.child(i)->getComponent<ItemControl>())
      ic->ChangePos(Slot(static_cast<int>(i) + 1), 0.5f, true, false);
}

void PlayerHand::Trash(glm::vec3 pos) {
  // A copy: detaching an item changes the list of children.
  std::vector<engine::GameObject*> items;
  for (std::size_t i = 0; i < gameObject().childCount(); ++i) items.push_back(gameObject().child(i));
  for (engine::GameObject* item : items) {
    if (auto* ic = item->getComponent<ItemControl>()) ic->ChangePos(pos, 0.5f, false);
    // Destruction waits just past the 0.5 s flight. Detaching empties the hand at once, so a
    // repeated call does not throw the same items again.
    world().destroy(*item, 0.51f);
    item->setParent(nullptr, true);
  }
}

void PlayerHand::onFrame() {
  const bool carrying = HandItemNum() > 0;
  if (PlayerMove::playerMove && PlayerMove::playerMove->anm) PlayerMove::playerMove->anm->setBool("Hand", carrying);
  if (book) book->setActive(!carrying);
}

void PlayerHand::Register(engine::ComponentRegistry& r) {
  r.add<PlayerHand>("PlayerHand").field("book", &PlayerHand::book).check([](const PlayerHand& h, engine::LayoutCheck& out) {
    // HandItemNum counts every child, so anything but an item would take up carrying capacity.
    fuel_site::CheckOnlyItems(h.gameObject(), out, "the player's hand");
  });
}

}  // namespace game

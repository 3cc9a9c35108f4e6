// The player's carry stack: the carried items are the children of the hand object, bottom
// first, each in its slot 0.9 above the one below. Callers ask first (CanGet / CanPut), then
// hand an item over with GetItem, or take one with PutItem and re-parent it at once. The stack
// also shows the carrying pose ("Hand") and hides `book` while it holds anything.
//
// Layout: the hand object is child 1 of the character model, which is child 0 of "PlayerRoot".
#pragma once

#include <glm/glm.hpp>

#include "logistics/item_type.h"
#include "platform/registry.h"

namespace game {

class PlayerHand : public engine::Component {
 public:
  float handInterval = 0.9f;
  engine::Ref<engine::GameObject> book;  // shown only while the stack is empty

  // The stack of the player whose root object ("PlayerRoot") is given: its child 0, then child 1.
  static PlayerHand* OfPlayer(const engine::GameObject& playerRoot);

  PlayerHand();

  int HandItemNum() const { return static_cast<int>(gameObject().childCount()); }
  // 2 + the airport-wide carry capacity level (kept at class index 0).
  static int MaxItmeNum();
  static int MaxItmeNumAt(int capacityLevel) { return 2 + capacityLevel; }
  bool CanGet() const { return HandItemNum() < MaxItmeNum(); }
  bool CanPut() const { return HandItemNum() > 0; }

  // Takes the item onto the top of the stack (even when full: callers ask first).
  void GetItem(engine::GameObject* item);
  // The topmost carried item of the kind, still a child of the hand; the caller re-parents it.
  // The stack closes up 0.1 s later either way.
  engine::GameObject* PutItem(ItemType type);
  void Sorting();
  // Throws every carried item to the world position and destroys it 0.51 s later.
  void Trash(glm::vec3 pos);

  // Slot k (1 for the bottom item) in the hand's local space.
  glm::vec3 Slot(int k) const { return {0.0f, handInterval * static_cast<float>(k) + 0.1f, 0.45f}; }

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

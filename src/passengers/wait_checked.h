// The waiting slots: one per class index, each empty or holding the front passenger of that
// class who is ready to be checked in. Passengers fill their slot; the check-in counter of the
// class empties it after each check-in. One per level.
#pragma once

#include <vector>

#include "platform/game_static.h"
#include "platform/registry.h"

namespace game {

class AICus;

class WaitChecked : public engine::Component {
 public:
  static inline engine::GameStatic<WaitChecked*> instance{nullptr};
  std::vector<engine::Ref<AICus>> isWaiting;

  // Ahead of every default-order component of the level, which may look for the slots.
  int creationOrder() const override { return -3; }
  void onCreate() override;
  void onDestroyed() override;

  // The passenger in the slot of a class index, or null (also for an index without a slot).
  AICus* Waiting(int classNum) const;
  void SetWaiting(int classNum, AICus* cus);

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

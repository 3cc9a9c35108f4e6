// A hired fuel worker: shuttles between its fuel site's Get and Put stations for ever, each trip
// a 5-second glide to a random point near the station, round whatever stands between. The
// stations do the handing over; the worker keeps a small stack of its own (same slot rule as the
// player's, no haptics).
// Placed in the level inactive at fuel site child 4 -> child 0; the conveyor switches it on.
//
// Layout: child 0 -> child 0 is the hand holder (its children the carried barrels, bottom
// first); a child with a collider tagged "Worker" is how the stations recognise it, and the
// worker's object carries the Body that makes that collider meet trigger zones.
#pragma once

#include "logistics/item_type.h"
#include "platform/animator.h"
#include "platform/registry.h"
#include "platform/tween.h"

namespace game {

class AIWorker : public engine::Component {
 public:
  engine::Ref<engine::Animator> anml;  // bools "Hand" and "WorkerMove"
  int maxNum = 1;
  float handInterval = 0.9f;
  int state = 0;  // 0 collecting (bound for Get), 1 delivering (bound for Put)
  bool move = true;

  AIWorker();

  engine::GameObject* Hand() const;
  int HandNum() const;
  bool CanGet() const { return HandNum() < maxNum; }
  bool CanPut() const { return HandNum() > 0; }
  void GetItem(engine::GameObject* item);
  engine::GameObject* PutItem(ItemType type);
  void Sorting();
  // Switches the worker on and sets how many barrels it carries.
  void WorkerLevelUp(int _maxNum);

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  void Walk();
  engine::Tween walkMove;
  engine::Tween walkAnim;
};

}  // namespace game

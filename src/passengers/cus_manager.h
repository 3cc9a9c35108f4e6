// The passenger manager: creates passengers from the passenger template and keeps one queue per
// class index, front first. One per level.
//
// Layout: child k belongs to class index k; its child 0 is the queue container (the parent of
// that class's queued passengers, in queue order) and its child 1 holds the queue positions,
// front first.
#pragma once

#include <vector>

#include "platform/registry.h"

namespace game {

class AICus;

class CusManager : public engine::Component {
 public:
  static constexpr int MinQueuePositions = 10;  // a busload queues at once

  engine::Ref<engine::GameObject> cusPF;
  std::vector<std::vector<engine::Ref<AICus>>> cusLists;

  CusManager() : cusLists(3) {}

  // A new passenger of the class at insTrans, sent to the back of the queue.
  void InsCus(int classNum, engine::GameObject& insTrans);
  // The front passenger leaves the queue; everyone behind moves up one place.
  void CutCus(int classNum);

  engine::GameObject* QueueContainer(int classNum) const;
  engine::GameObject* QueuePosition(int classNum, int posNum) const;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

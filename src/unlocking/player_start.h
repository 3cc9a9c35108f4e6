// Where a returning player starts: beside the newest wing with a paid zone, so the first screen
// shows the work of the moment rather than the empty floor the level starts the player on. A
// first start keeps the level's own place, in view of the first pad. Reads the saved zones,
// writes nothing.
#pragma once

#include <vector>

#include "platform/registry.h"

namespace game {

class PlayerStart : public engine::Component {
 public:
  // Level data: one spot per wing, in the order the wings open; a spot's parent is its wing.
  std::vector<engine::Ref<engine::GameObject>> spots;

  // The last spot whose wing holds a zone that was paid for; null when none does.
  engine::GameObject* Spot() const;

  void onCreate() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

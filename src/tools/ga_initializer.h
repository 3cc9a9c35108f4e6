// The analytics start-up: starts the analytics service and, at the first start on a device,
// tags the player as new.
#pragma once

#include "platform/registry.h"

namespace game {

class GAInitializer : public engine::Component {
 public:
  static constexpr const char* FirstInitGAPrefKey = "FirstInitGAPrefKey";

  void onFirstFrame() override;

  static void Register(engine::ComponentRegistry& r) { r.add<GAInitializer>("GAInitializer"); }
};

}  // namespace game

// Start-up switches: when created, switch one other object on (AwakeAnother) or off
// (AwakeUnActiveAnother).
#pragma once

#include "platform/registry.h"

namespace game {

// Acts at creation and does nothing when `another` is empty. NewTrigger's forEachWoken looks for
// this type on built objects to find the sites they wake.
class AwakeAnother : public engine::Component {
 public:
  engine::Ref<engine::GameObject> another;

  void onCreate() override {
    if (another) another->setActive(true);
  }

  static void Register(engine::ComponentRegistry& r) {
    r.add<AwakeAnother>("AwakeAnother").field("another", &AwakeAnother::another, engine::Required);
  }
};

// forEachWoken does not look for this type, so the zone checks ignore what it switches off.
class AwakeUnActiveAnother : public engine::Component {
 public:
  engine::Ref<engine::GameObject> another;

  void onCreate() override {
    if (another) another->setActive(false);
  }

  static void Register(engine::ComponentRegistry& r) {
    r.add<AwakeUnActiveAnother>("AwakeUnActiveAnother").field("another", &AwakeUnActiveAnother::another, engine::Required);
  }
};

}  // namespace game

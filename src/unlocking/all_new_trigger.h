// A marker a level may put on the object that holds its unlock zones. It has no fields and no
// behaviour; nothing refers to it.
#pragma once

#include "platform/registry.h"

namespace game {

class AllNewTrigger : public engine::Component {
 public:
  static void Register(engine::ComponentRegistry& r) { r.add<AllNewTrigger>("AllNewTrigger"); }
};

}  // namespace game

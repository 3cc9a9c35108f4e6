// Marks a bus object in level data; it has no fields and no behaviour of its own.
#pragma once

#include "platform/registry.h"

namespace game {

class BusControl : public engine::Component {
 public:
  static void Register(engine::ComponentRegistry& r) { r.add<BusControl>("BusControl"); }
};

}  // namespace game

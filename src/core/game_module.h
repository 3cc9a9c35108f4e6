// A subsystem's entry point: the component kinds it adds to level data, and the reset that gives
// its statics (singletons, callback lists, tables) a fresh start for a new world. Each game
// folder defines one in its module.cpp; the app lists them all in one table (app/modules.h).
#pragma once

#include "platform/registry.h"

namespace game {

struct GameModule {
  const char* name;
  void (*registerKinds)(engine::ComponentRegistry& registry);
  void (*resetStatics)();
};

}  // namespace game

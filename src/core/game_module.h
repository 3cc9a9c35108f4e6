// A subsystem's entry point: the component kinds it adds to level data. Each game folder defines
// one in its module.cpp; the app lists them all in one table (app/modules.h). Its statics need
// no entry here: each is an engine::GameStatic, which a new game resets (platform/game_static.h).
#pragma once

#include "platform/registry.h"

namespace game {

struct GameModule {
  const char* name;
  void (*registerKinds)(engine::ComponentRegistry& registry);
};

}  // namespace game

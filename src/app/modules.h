// The module table: every game subsystem in the order its kinds are registered. Registering the
// game and resetting its statics both walk this one table, so a subsystem cannot be registered
// and forgotten at reset. Adding a subsystem: its folder with a module.cpp defining
// `game::<folder>Module`; the build writes its row.
#pragma once

#include <span>

#include "core/game_module.h"

namespace app {

std::span<const game::GameModule* const> gameModules();

// Adds every module's component kinds to a registry.
void registerGameKinds(engine::ComponentRegistry& registry);
// Gives every module's statics their start values, so that a new world starts like a new run.
void resetGameStatics();

}  // namespace app

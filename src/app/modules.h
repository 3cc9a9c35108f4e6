// The module table: every game subsystem in the order its kinds are registered. Adding a
// subsystem: its folder with a module.cpp defining `game::<folder>Module`; the build writes its
// row.
#pragma once

#include <span>

#include "core/game_module.h"

namespace app {

std::span<const game::GameModule* const> gameModules();

// Adds every module's component kinds to a registry.
void registerGameKinds(engine::ComponentRegistry& registry);
// Gives every game static its initial value, so that a new world starts like a new run (each is
// an engine::GameStatic; there is no list of them).
void resetGameStatics();

}  // namespace app

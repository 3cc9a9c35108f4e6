// The game's component kinds, registered for level data alongside the engine's own.
#pragma once

#include "platform/registry.h"

namespace game {

void registerGameComponents(engine::ComponentRegistry& registry);

}  // namespace game

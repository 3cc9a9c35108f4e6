#include "app/modules.h"

#include "platform/game_static.h"

// One row per game folder that holds a module.cpp, written by CMake from the source tree.
#define AIRPORT_GAME_MODULE(folder) extern const GameModule folder##Module;
namespace game {
#include "app/game_modules.inc"
}  // namespace game
#undef AIRPORT_GAME_MODULE

namespace app {

namespace {

// Core first: every other subsystem builds on the game root and the wallet.
#define AIRPORT_GAME_MODULE(folder) &game::folder##Module,
const game::GameModule* const kModules[] = {
#include "app/game_modules.inc"
};
#undef AIRPORT_GAME_MODULE

}  // namespace

std::span<const game::GameModule* const> gameModules() { return kModules; }

void registerGameKinds(engine::ComponentRegistry& registry) {
  for (const auto* m : kModules) m->registerKinds(registry);
}

void resetGameStatics() { engine::resetGameStatics(); }

}  // namespace app

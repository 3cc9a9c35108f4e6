#include "app/modules.h"

namespace game {
extern const GameModule coreModule;
extern const GameModule playerModule;
extern const GameModule logisticsModule;
extern const GameModule passengersModule;
extern const GameModule upgradesModule;
extern const GameModule flightsModule;
extern const GameModule guidanceModule;
extern const GameModule unlockingModule;
extern const GameModule toolsModule;
}  // namespace game

namespace app {

namespace {

// Core first: every other subsystem builds on the game root and the wallet.
const game::GameModule* const kModules[] = {
    &game::coreModule,
    &game::playerModule,
    &game::logisticsModule,
    &game::passengersModule,
    &game::upgradesModule,
    &game::flightsModule,
    &game::guidanceModule,
    &game::unlockingModule,
    &game::toolsModule,
};

}  // namespace

std::span<const game::GameModule* const> gameModules() { return kModules; }

void registerGameKinds(engine::ComponentRegistry& registry) {
  for (const auto* m : kModules) m->registerKinds(registry);
}

void resetGameStatics() {
  for (const auto* m : kModules) m->resetStatics();
}

}  // namespace app

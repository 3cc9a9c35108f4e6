// Upgrades: the level table with its prices.
#include "core/game_module.h"
#include "upgrades/level_up_manager.h"

namespace game {

extern const GameModule upgradesModule{
    "upgrades",
    [](engine::ComponentRegistry& r) { LevelUpManager::Register(r); },
    [] { LevelUpManager::ResetStatics(); },
};

}  // namespace game

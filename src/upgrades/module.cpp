// Upgrades: the level table with its prices, the shop zones and the shop panel.
#include "core/game_module.h"
#include "upgrades/level_up_manager.h"
#include "upgrades/level_up_trigger.h"
#include "upgrades/level_up_ui.h"

namespace game {

extern const GameModule upgradesModule{
    "upgrades",
    [](engine::ComponentRegistry& r) {
      LevelUpManager::Register(r);
      LevelUpTrigger::Register(r);
      LevelUpUI::Register(r);
    },
    [] {
      LevelUpManager::ResetStatics();
      LevelUpUI::ResetStatics();
    },
};

}  // namespace game

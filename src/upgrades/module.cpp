// Upgrades: the shop zones and the shop panel (the level table they sell from is the core's), and
// what the hired helpers earn while the game is closed.
#include "core/game_module.h"
#include "upgrades/idle_earnings.h"
#include "upgrades/idle_rates.h"
#include "upgrades/level_up_trigger.h"
#include "upgrades/level_up_ui.h"

namespace game {

extern const GameModule upgradesModule{
    "upgrades",
    [](engine::ComponentRegistry& r) {
      IdleEarnings::Register(r);
      IdleRates::Register(r);
      LevelUpTrigger::Register(r);
      LevelUpUI::Register(r);
    },
};

}  // namespace game

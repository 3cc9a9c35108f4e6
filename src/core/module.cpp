// The game core: the game root and its callback lists, the template holder, levels, the wallet,
// the upgrade level table every subsystem reads, and the HUD with what it shows when money moves.
#include "core/game_module.h"
#include "core/level_rules.h"
#include "core/level_up_manager.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/next_airport.h"
#include "core/prefeb_need.h"
#include "core/ui_feedback.h"
#include "core/ui_manager.h"

namespace game {

extern const GameModule coreModule{
    "core",
    [](engine::ComponentRegistry& r) {
      M_Main::Register(r);
      PrefebNeed::Register(r);
      M_Level::Register(r);
      LevelRules::Register(r);
      NextAirportPanel::Register(r);
      NextAirportGate::Register(r);
      UI_Manager::Register(r);
      UI_Feedback::Register(r);
      LevelUpManager::Register(r);
    },
};

}  // namespace game

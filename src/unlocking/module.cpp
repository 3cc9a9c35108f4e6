// Site unlocking: the unlock zones and their broadcast, and where a returning player starts (by
// the zones paid).
#include "core/game_module.h"
#include "unlocking/all_new_trigger.h"
#include "unlocking/new_trigger.h"
#include "unlocking/player_start.h"

namespace game {

extern const GameModule unlockingModule{
    "unlocking",
    [](engine::ComponentRegistry& r) {
      NewTrigger::Register(r);
      AllNewTrigger::Register(r);
      PlayerStart::Register(r);
    },
};

}  // namespace game

// Site unlocking: the unlock zones and their broadcast.
#include "core/game_module.h"
#include "unlocking/all_new_trigger.h"
#include "unlocking/new_trigger.h"

namespace game {

extern const GameModule unlockingModule{
    "unlocking",
    [](engine::ComponentRegistry& r) {
      NewTrigger::Register(r);
      AllNewTrigger::Register(r);
    },
};

}  // namespace game

// Items and fuel logistics: carried items, the player's carry stack, the fuel sites (conveyor,
// belt scroller, stations, bin, feeder) and the workers.
#include "core/game_module.h"
#include "logistics/ai_normal.h"
#include "logistics/ai_worker.h"
#include "logistics/conveyor.h"
#include "logistics/item_control.h"
#include "logistics/mat_offset.h"
#include "logistics/oil_add.h"
#include "logistics/oir_trigger.h"
#include "logistics/player_hand.h"
#include "logistics/trash.h"

namespace game {

extern const GameModule logisticsModule{
    "logistics",
    [](engine::ComponentRegistry& r) {
      ItemControl::Register(r);
      PlayerHand::Register(r);
      Conveyor::Register(r);
      MatOffset::Register(r);
      OirTrigger::Register(r);
      Trash::Register(r);
      OilAdd::Register(r);
      AIWorker::Register(r);
      AINormal::Register(r);
    },
};

}  // namespace game

// Items and fuel logistics: carried items, the player's carry stack, the fuel sites (conveyor,
// belt scroller, stations, bin, feeder) and the workers.
#include "core/game_module.h"
#include "logistics/item_control.h"
#include "logistics/player_hand.h"

namespace game {

extern const GameModule logisticsModule{
    "logistics",
    [](engine::ComponentRegistry& r) {
      ItemControl::Register(r);
      PlayerHand::Register(r);
    },
    [] {},
};

}  // namespace game

// Planes and flights: the plane stands, the wings' flight control, the departure zones and the
// departures boards.
#include "core/game_module.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "flights/departure_board.h"
#include "flights/player_want_fly.h"

namespace game {

extern const GameModule flightsModule{
    "flights",
    [](engine::ComponentRegistry& r) {
      Airport::Register(r);
      AirportControl::Register(r);
      DepartureBoard::Register(r);
      PlayerWantFly::Register(r);
    },
};

}  // namespace game

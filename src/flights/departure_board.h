// A wing's departures board: one row per plane of the wing's flight control, saying where that
// plane is in the flight cycle, in the board's colours: "BOARDING" (the first plane, taking its
// passengers), "FUELLING" (the first plane, seats full, tank not yet), "READY" (waiting for the
// send-off), "WAITING" (queued behind it), "DEPARTED" (in the air). Rows of planes not bought
// yet stay blank. It only reads the flight control and writes its own texts.
#pragma once

#include <string_view>
#include <vector>

#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class AirportControl;

class DepartureBoard : public engine::Component {
 public:
  enum class State { NotBought, Boarding, Fuelling, Ready, Waiting, Departed };

  // Level data.
  engine::Ref<AirportControl> control;
  std::vector<engine::Ref<engine::Text>> rows;  // row i shows plane i of the control's container

  // Where plane `index` of the control's container is now.
  static State StateOf(const AirportControl& control, int index);
  static std::string_view Name(State state);

  void onFrame() override;
  static void Register(engine::ComponentRegistry& r);

 private:
  std::vector<State> shown_;  // what each row says, so a text is only rewritten on a change
};

}  // namespace game

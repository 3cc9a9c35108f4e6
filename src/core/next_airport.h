// The way on to the next airport, on the HUD: a panel naming the next airport and showing its
// palette, what starts over there (upgrades and staff) and what comes along (the switches, the
// airport count, a start bonus from the coins held). It opens when the level's last zone is
// paid (NextAirportGate on that zone's built object) and from the level's NEXT AIRPORT button;
// a tap outside it or Later closes it and the game goes on. GO is the one question: it goes on at
// once, or, when the next airport cannot be loaded, says so and leaves everything as it is.
#pragma once

#include <vector>

#include "platform/game_static.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class NextAirportPanel : public engine::Component {
 public:
  // Level data. The panel is switched on and off; this object stays on.
  engine::Ref<engine::GameObject> panel;
  engine::Ref<engine::Text> title;     // "Airport 2: Seaside"
  engine::Ref<engine::Text> resets;    // what starts over
  engine::Ref<engine::Text> carries;   // what comes along
  engine::Ref<engine::Text> bonus;     // the start bonus the coins held now give
  engine::Ref<engine::Text> message;   // why GO did not go on, when it did not
  engine::Ref<engine::Button> go;
  std::vector<engine::Ref<engine::Image>> swatches;  // the next airport's palette

  static inline engine::GameStatic<NextAirportPanel*> instance{nullptr};

  NextAirportPanel();
  // Fills the panel from the next level's template and opens it.
  void Show();
  void Hide();
  bool IsOpen() const { return panel && panel->activeInHierarchy(); }
  // What GO does: on to the next airport, or the reason why not on the panel.
  void Go();

  void onCreate() override;
  void onFrame() override;
  // Late, so the joystick has already decided for this frame whether the press is on the UI.
  void onLateFrame() override;
  void onDestroyed() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  bool openedThisFrame_ = false;
};

// On the built object of a level's last zone: opens the panel when the zone is paid, and from
// `button`, the level's NEXT AIRPORT button (a finished airport loaded again shows the button).
class NextAirportGate : public engine::Component {
 public:
  engine::Ref<engine::Button> button;

  // On its first frame, when the HUD's panel exists whatever was created first.
  void onFirstFrame() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

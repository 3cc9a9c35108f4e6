/*
 * Shows what the next airport would be and, on Go, asks the level to move there. The panel's
 * contents come from PreviewNext, the same check GoNextAirport makes, so the button is enabled
 * only when that check passed at opening. The gate reaches the panel through the static instance
 * and does nothing while there is none.
 */
#include "core/next_airport.h"

#include "core/m_level.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "platform/world.h"

namespace game {

NextAirportPanel::NextAirportPanel() {
  bindAction("Show", [this] { Show(); });
  bindAction("Later", [this] { Hide(); });
  bindAction("Go", [this] { Go(); });
}

void NextAirportPanel::onCreate() {
  instance = this;
  if (auto* p = panel.get()) p->setActive(false);
}

void NextAirportPanel::onDestroyed() {
  // A newer panel may have taken the slot already, and its entry must survive this one's end.
  if (instance == this) instance = nullptr;
}

// Refills the texts and colours on each call, since the coins held, and with them the bonus,
// change between openings.
void NextAirportPanel::Show() {
  if (!M_Main::main || !M_Main::main->level) return;
  const M_Level::NextAirport next = M_Main::main->level->PreviewNext();
  const std::string name = next.rules.title.empty() ? "" : ": " + next.rules.title;
  if (auto* t = title.get()) t->text = "Airport " + std::to_string(next.level) + name;
  if (auto* t = resets.get()) t->text = "Starts over: upgrades and staff";
  if (auto* t = carries.get()) t->text = "Comes along: Sound, Music and Vibration";
  if (auto* t = bonus.get())
    t->text = next.bonus > 0 ? "Start bonus: +" + std::to_string(next.bonus) + " coins" : "Start with " + std::to_string(M_Level::kStartCoins) + " coins";
  if (auto* t = message.get()) t->text = next.ok ? "" : "The next airport cannot be loaded";
  // Swatches beyond the palette's length are switched off, and colours beyond the last swatch are
  // not shown.
  for (std::size_t i = 0; i < swatches.size(); ++i) {
    engine::Image* s = swatches[i].get();
    if (!s) continue;
    const bool has = i < next.rules.palette.size();
    s->gameObject().setActive(has);
    if (has) s->color = next.rules.palette[i];
  }
  if (auto* b = go.get()) b->interactable = next.ok;
  if (auto* p = panel.get()) {
    // True only when the panel was closed before, so refreshing an open panel, as a failed Go
    // does, does not shield it from an outside tap.
    openedThisFrame_ = !p->activeSelf();
    p->setActive(true);
  }
}

void NextAirportPanel::Hide() {
  if (auto* p = panel.get()) p->setActive(false);
}

void NextAirportPanel::Go() {
  if (!M_Main::main || !M_Main::main->level) return;
  if (M_Main::main->level->GoNextAirport()) {
    Hide();
    return;
  }
  // Nothing was wiped: the player plays on here, told why.
  Show();
  // Set after Show, which writes both the message and the button from a new preview.
  if (auto* t = message.get()) t->text = "The next airport cannot be loaded";
  if (auto* b = go.get()) b->interactable = false;
}

// Clears the mark before the late pass, so it covers a Show made between this call and
// onLateFrame.
void NextAirportPanel::onFrame() { openedThisFrame_ = false; }

void NextAirportPanel::onLateFrame() {
  // A tap that starts outside every UI element closes the panel, as the settings panel does;
  // not the tap that opened it.
  if (IsOpen() && !openedThisFrame_ && world().input().primaryDown() && !UI_Manager::InUI) Hide();
}

void NextAirportPanel::Register(engine::ComponentRegistry& r) {
  r.add<NextAirportPanel>("NextAirportPanel")
      .field("panel", &NextAirportPanel::panel, engine::Required)
      .field("title", &NextAirportPanel::title, engine::Required)
      .field("resets", &NextAirportPanel::resets)
      .field("carries", &NextAirportPanel::carries)
      .field("bonus", &NextAirportPanel::bonus)
      .field("message", &NextAirportPanel::message)
      .field("go", &NextAirportPanel::go, engine::Required)
      .field("swatches", &NextAirportPanel::swatches);
}

void NextAirportGate::onFirstFrame() {
  if (auto* b = button.get()) b->addClickAction([] {
      if (NextAirportPanel::instance) NextAirportPanel::instance->Show();
    });
  // Built while playing, not found built when the airport was loaded: the player just paid it.
  if (NextAirportPanel::instance && world().time() > M_Level::LoadedAt() + 0.5) NextAirportPanel::instance->Show();
}

void NextAirportGate::Register(engine::ComponentRegistry& r) {
  r.add<NextAirportGate>("NextAirportGate").field("button", &NextAirportGate::button);
}

}  // namespace game

/*
 * Starts the game in a fixed order, then passes the engine's frame, late, physics and GUI passes
 * on to callback lists. Key polling joins the update list only when the init list runs, after
 * whatever was appended to that list earlier.
 */
#include "core/m_main.h"

#include "core/game_context.h"
#include "core/m_getinput.h"
#include "core/m_level.h"
#include "core/prefeb_need.h"
#include "core/ui_manager.h"

namespace game {

void M_Main::onCreate() {
  // Published before the Init calls, since loading the level already reaches for World() and
  // M_Main::main.
  main = this;
  GameContext::world = &world();
  level->Init();
  ui->Init();
  prefeb->Init();
  world().tweens().reserve(3000, 200);
  // The root would survive scene loads; the game never loads another scene.
  s_OnInitAllFinish.Append([this] { InitDelegate(); });
  s_OnInitAllFinish.Run();
}

void M_Main::InitDelegate() { s_OnApplicationUpdate.Append(&M_GetInput::UpdateInput); }

void M_Main::onFrame() {
  if (!s_OnApplicationUpdate.Empty()) s_OnApplicationUpdate.Run();
  runTime += world().deltaTime();
}

void M_Main::onLateFrame() {
  if (!s_OnApplicationLateFrame.Empty()) s_OnApplicationLateFrame.Run();
}

void M_Main::onPhysicsStep() {
  if (!s_OnApplicationPhysicsStep.Empty()) s_OnApplicationPhysicsStep.Run();
  if (shakeing) {
    ++shakeInterval;
    // Reopens on the third physics step after a pulse.
    if (shakeInterval > 2) {
      shakeing = false;
      shakeInterval = 0;
    }
  }
}

void M_Main::onGui() {
  if (!s_OnApplicationImmediateGui.Empty()) s_OnApplicationImmediateGui.Run();
}

// Closes the gate that onPhysicsStep reopens, so while no physics steps run further pulses are
// dropped.
void M_Main::Shake() {
  if (shakeing) return;
  shakeing = true;
  World().haptics().selectionPulse();
}

void M_Main::Register(engine::ComponentRegistry& r) {
  r.add<M_Main>("M_Main")
      .field("ui", &M_Main::ui, engine::Required)
      .field("level", &M_Main::level, engine::Required)
      .field("prefeb", &M_Main::prefeb, engine::Required);
}

}  // namespace game

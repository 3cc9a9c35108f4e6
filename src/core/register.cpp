/*
 * Registers component kinds in one call and, in another, puts static game state back to its
 * starting values for a fresh world.
 */
#include "core/register.h"

#include "core/game_context.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "core/ui_manager.h"
#include "player/camera_back.h"
#include "player/player_move.h"
#include "player/ui_control.h"
#include "tools/m_getinput.h"

namespace game {

void registerGameComponents(engine::ComponentRegistry& registry) {
  M_Main::Register(registry);
  PrefebNeed::Register(registry);
  M_Level::Register(registry);
  UI_Manager::Register(registry);
  UI_Control::Register(registry);
  PlayerMove::Register(registry);
  CameraBack::Register(registry);
  UILookAtCamera::Register(registry);
}

// Callbacks appended to the root's lists are dropped here and have to be appended again. The world
// pointer stays null until the next M_Main::onCreate sets it.
void ResetGameStatics() {
  GameContext::world = nullptr;
  M_Main::ResetStatics();
  M_Coin::ResetStatics();
  M_Level::teachCount = 0;
  M_Level::loopCount = 1;
  UI_Manager::ResetStatics();
  UI_Control::ResetStatics();
  PlayerMove::ResetStatics();
  CameraBack::ResetStatics();
  M_GetInput::ResetStatics();
}

}  // namespace game

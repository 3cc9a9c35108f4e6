// Player control and camera: the joystick, the player character and the guide pointer it holds,
// the floor it keeps to, the camera's glide back and the labels that face the camera.
#include "core/game_module.h"
#include "player/camera_back.h"
#include "player/floor_area.h"
#include "player/player_move.h"
#include "player/target.h"
#include "player/ui_control.h"
#include "player/ui_look_at_camera.h"

namespace game {

extern const GameModule playerModule{
    "player",
    [](engine::ComponentRegistry& r) {
      UI_Control::Register(r);
      PlayerMove::Register(r);
      CameraBack::Register(r);
      UILookAtCamera::Register(r);
      FloorArea::Register(r);
      Target::Register(r);
      FloorBlock::Register(r);
    },
};

}  // namespace game

// Settings, analytics and developer tools: the settings panel, the analytics start-up, the
// start-up switches, the bus marker, the level's screenshot key and the developer keys (polled
// by the game root).
#include "core/game_module.h"
#include "tools/awake_another.h"
#include "tools/bus_control.h"
#include "tools/ga_initializer.h"
#include "tools/screen_shot.h"
#include "tools/setting_control.h"

namespace game {

extern const GameModule toolsModule{
    "tools",
    [](engine::ComponentRegistry& r) {
      SettingControl::Register(r);
      GAInitializer::Register(r);
      AwakeAnother::Register(r);
      AwakeUnActiveAnother::Register(r);
      BusControl::Register(r);
      ScreenShot::Register(r);
    },
};

}  // namespace game

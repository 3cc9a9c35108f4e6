// Settings, analytics and developer tools: today the developer keys, polled by the game root.
#include "core/game_module.h"
#include "tools/m_getinput.h"

namespace game {

extern const GameModule toolsModule{
    "tools",
    [](engine::ComponentRegistry&) {},
    [] { M_GetInput::ResetStatics(); },
};

}  // namespace game

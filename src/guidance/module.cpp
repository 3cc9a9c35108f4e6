// Guidance: the guide pointer and the bobbing marker.
#include "core/game_module.h"
#include "guidance/arrow.h"
#include "guidance/target.h"

namespace game {

extern const GameModule guidanceModule{
    "guidance",
    [](engine::ComponentRegistry& r) {
      Target::Register(r);
      Arrow::Register(r);
    },
    [] {},
};

}  // namespace game

// Guidance: the guide pointer, the bobbing marker and the shop hints.
#include "core/game_module.h"
#include "guidance/arrow.h"
#include "guidance/specil_guide.h"
#include "guidance/target.h"

namespace game {

extern const GameModule guidanceModule{
    "guidance",
    [](engine::ComponentRegistry& r) {
      Target::Register(r);
      Arrow::Register(r);
      SpecilGuide::Register(r);
    },
    [] {},
};

}  // namespace game

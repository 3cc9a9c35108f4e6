// Guidance: the guide pointer, the bobbing marker, the shop hints and the edge pointer to the
// next pad.
#include "core/game_module.h"
#include "guidance/arrow.h"
#include "guidance/edge_pointer.h"
#include "guidance/specil_guide.h"
#include "guidance/target.h"

namespace game {

extern const GameModule guidanceModule{
    "guidance",
    [](engine::ComponentRegistry& r) {
      Target::Register(r);
      Arrow::Register(r);
      EdgePointer::Register(r);
      SpecilGuide::Register(r);
    },
    [] {},
};

}  // namespace game

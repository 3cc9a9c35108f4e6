// Guidance: the tutorial steps queued in the guide pointer (player/target.h), the bobbing marker
// over the pointer's place, the shop hints, the edge pointer to the next pad and the first-drag hint.
#include "core/game_module.h"
#include "guidance/arrow.h"
#include "guidance/drag_hint.h"
#include "guidance/edge_pointer.h"
#include "guidance/guide_choice.h"
#include "guidance/guide_marker.h"
#include "guidance/guide_step.h"
#include "guidance/specil_guide.h"

namespace game {

extern const GameModule guidanceModule{
    "guidance",
    [](engine::ComponentRegistry& r) {
      Arrow::Register(r);
      EdgePointer::Register(r);
      GuideStep::Register(r);
      GuideMarker::Register(r);
      GuideChoice::Register(r);
      DragHint::Register(r);
      SpecilGuide::Register(r);
    },
};

}  // namespace game

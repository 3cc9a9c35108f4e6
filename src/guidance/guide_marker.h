// The guide marker: a raised arrow over the place the guide pointer leads to. Every frame it
// stands `height` above the pointer's current place and shows its child 0 (the bobbing arrow,
// an Arrow whose visible part is drawn over the furniture) while there is one; with the queue
// empty or its first place gone, the arrow is hidden.
#pragma once

#include "guidance/target.h"
#include "platform/registry.h"

namespace game {

class GuideMarker : public engine::Component {
 public:
  engine::Ref<Target> guide;  // level data: the guide pointer it follows
  float height = 2.5f;        // level data: metres above the place (clear of counters and prices)

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

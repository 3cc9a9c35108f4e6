// The guide marker: stands on the place the guide leads to, the guide pointer's current place
// or, while its queue is empty, the guide's own choice (GuideChoice). Child 0 is the low bobbing
// arrow (an Arrow) just above the place, child 1 the ring on the floor round it, child 2 the count
// of the step pointed at ("2/6"), a world label. All of it is drawn with the world, so world
// labels (prices, a plane's gauge) always show over it; nothing is shown while there is no place.
#pragma once

#include <optional>

#include "platform/registry.h"
#include "player/target.h"

namespace game {

class GuideChoice;

class GuideMarker : public engine::Component {
 public:
  engine::Ref<Target> guide;         // level data: the guide pointer it follows
  engine::Ref<GuideChoice> choice;   // level data: what it stands on while the queue is empty
  float height = 0.0f;               // level data: metres above the place

  // Where the marker stands now, or nullopt when it is hidden.
  std::optional<glm::vec3> Place() const;

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

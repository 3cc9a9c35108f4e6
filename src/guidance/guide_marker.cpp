/*
 * Copies the guide pointer's current place into the marker's position. Without a place only child
 * 0 is switched off, so this object can show it again when a place turns up.
 */
#include "guidance/guide_marker.h"

namespace game {

void GuideMarker::onFrame() {
  const engine::GameObject* place = guide && guide->gameObject().activeInHierarchy() ? guide->Current() : nullptr;
  if (place) gameObject().setPosition(place->position() + glm::vec3(0.0f, height, 0.0f));
  if (engine::GameObject* arrow = gameObject().child(0)) arrow->setActive(place != nullptr);
}

void GuideMarker::Register(engine::ComponentRegistry& r) {
  r.add<GuideMarker>("GuideMarker")
      .field("guide", &GuideMarker::guide, engine::Required)
      .field("height", &GuideMarker::height);
}

}  // namespace game

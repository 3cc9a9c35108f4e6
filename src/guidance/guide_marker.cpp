/*
 * Each frame the marker moves to the place that Place returns, raised by height, and switches its
 * children to match. The count text comes from the GuideStep on the guide's current object, so a
 * step changes the label by changing its own count.
 */
#include "guidance/guide_marker.h"

#include "guidance/guide_choice.h"
#include "guidance/guide_step.h"
#include "platform/ui.h"

namespace game {

std::optional<glm::vec3> GuideMarker::Place() const {
  // A filled queue without a current place hides the marker; it does not fall back to the choice.
  if (guide && guide->gameObject().activeInHierarchy() && !guide->tars.empty()) {
    if (const engine::GameObject* place = guide->Current()) return place->position();
    return std::nullopt;
  }
  if (choice && choice->Current().kind != GuideChoice::Kind::none) return choice->Current().at;
  return std::nullopt;
}

void GuideMarker::onFrame() {
  const auto place = Place();
  if (place) gameObject().setPosition(*place + glm::vec3(0.0f, height, 0.0f));
  engine::GameObject& self = gameObject();
  // Only the arrow and the ring follow the place directly. Child 2 is left out because it also
  // needs a count to show.
  for (std::size_t i = 0; i < self.childCount() && i < 2; ++i) self.child(i)->setActive(place.has_value());
  if (engine::GameObject* label = self.child(2)) {
    const engine::GameObject* at = place && guide && guide->gameObject().activeInHierarchy() ? guide->Current() : nullptr;
    const GuideStep* step = at ? at->getComponent<GuideStep>() : nullptr;
    const std::string count = step ? step->Count() : std::string();
    label->setActive(!count.empty());
    if (auto* text = label->getComponent<engine::Text>(); text && !count.empty()) text->text = count;
  }
}

void GuideMarker::Register(engine::ComponentRegistry& r) {
  r.add<GuideMarker>("GuideMarker")
      .field("guide", &GuideMarker::guide, engine::Required)
      .field("choice", &GuideMarker::choice)
      .field("height", &GuideMarker::height);
}

}  // namespace game

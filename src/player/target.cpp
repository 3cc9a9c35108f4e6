/*
 * Works on the front of the queue only, one action a frame: switch the pointer off, drop a dead
 * entry, or aim at a live one.
 */
#include "player/target.h"

#include <algorithm>

#include <glm/glm.hpp>

namespace game {

void Target::ChangeTarget(engine::GameObject* trans, bool isAdd, bool _intense) {
  intense = _intense;
  if (isAdd) {
    tars.emplace_back(trans);
    gameObject().setActive(true);
    return;
  }
  // An object that is not queued leaves the queue unchanged.
  auto it = std::find_if(tars.begin(), tars.end(), [trans](const auto& t) { return t.get() == trans; });
  if (it != tars.end()) tars.erase(it);
}

engine::GameObject* Target::Current() const {
  engine::GameObject* first = tars.empty() ? nullptr : tars.front().get();
  return first && first->activeSelf() ? first : nullptr;
}

void Target::onFrame() {
  if (tars.empty()) {
    gameObject().setActive(false);
    return;
  }
  engine::GameObject* first = tars.front().get();
  // Two dead entries ahead of a live one take two frames to clear; the aim moves in the third.
  if (!first || !first->activeSelf()) {
    tars.erase(tars.begin());
    return;
  }
  const glm::vec3 at = first->position();
  gameObject().lookAt(at);
  if (engine::GameObject* mark = gameObject().child(0))
    mark->setActive(glm::distance(gameObject().position(), at) > MarkHideDistance);
}

void Target::Register(engine::ComponentRegistry& r) {
  r.add<Target>("Target").field("tars", &Target::tars);
}

}  // namespace game

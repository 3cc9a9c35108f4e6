#include "player/ui_control.h"

#include <algorithm>

#include "core/game_context.h"
#include "core/m_main.h"
#include "core/ui_manager.h"

namespace game {

namespace {

glm::vec3 normalizedOrZero(glm::vec3 v) {
  const float len = glm::length(v);
  return len > 1e-5f ? v / len : glm::vec3(0.0f);
}

}  // namespace

void UI_Control::onFirstFrame() {
  if (M_Main::main && M_Main::main->ui) {
    engine::GameObject& hud = M_Main::main->ui->gameObject();
    cvsRect = hud.child(0);
    if (cvsRect && cvsRect->childCount() > 0) UICamera = cvsRect->child(0)->getComponent<engine::Camera>();
  }
  bigCircle = gameObject().child(0);
  circle = gameObject().child(1);
}

bool UI_Control::PressIsOverUi() const {
  const auto& touches = world().input().touches();
  if (!touches.empty()) return world().ui().isFingerOverUi(touches.front().fingerId);
  return world().ui().isPointerOverUi();
}

bool UI_Control::IsOverUi_Android() const {
  const auto& touches = world().input().touches();
  if (touches.empty()) return false;
  const auto phase = touches.front().phase;
  if (phase != engine::Touch::Phase::Began && phase != engine::Touch::Phase::Moved) return false;
  return world().ui().isFingerOverUi(touches.front().fingerId);
}

void UI_Control::onFrame() {
  const auto& in = world().input();
  const auto& touches = in.touches();
  const bool touchActive = !touches.empty() && (touches.front().phase == engine::Touch::Phase::Began ||
                                                touches.front().phase == engine::Touch::Phase::Moved);
  if (in.primaryDown() || touchActive) UI_Manager::InUI = PressIsOverUi();

  const engine::Canvas* canvas = cvsRect ? cvsRect->getComponent<engine::Canvas>() : nullptr;
  if (canvas) _pos = world().ui().screenToCanvas(*canvas, in.pointer());

  if (in.primaryDown() && bigCircle) bigCircle->setLocalPosition({_pos.x, _pos.y, 0.0f});

  if (UI_Manager::InUI) {
    CloseControl();
    return;
  }
  if (in.primaryHeld()) FixPos();
  if (in.primaryUp()) {
    speed = 0.0f;
    currentAnmSpeed = 0.0f;
    CloseControl();
  }
}

void UI_Control::FixPos() {
  if (!bigCircle || !circle) return;
  if (world().input().primaryHeld()) {
    bigCircle->setActive(true);
    circle->setActive(true);
  }
  const glm::vec3 p(_pos.x, _pos.y, 0.0f);
  const glm::vec3 ring = bigCircle->localPosition();
  const float d = glm::distance(p, ring);
  if (d < 50.0f) {
    circle->setLocalPosition(p);
    speed = d / 50.0f;
  } else {
    speed = 1.0f;
    // The ring creeps after the finger in the direction the stick pointed last frame; the knob
    // is then put on the edge of the ring where it now is, so a stick held beyond the edge
    // keeps its full length of 50 (placing it before the creep would leave it at 45).
    const glm::vec3 moved = ring + normalizedOrZero(dir) * 5.0f;
    bigCircle->setLocalPosition(moved);
    circle->setLocalPosition(moved + normalizedOrZero(p - moved) * 50.0f);
  }
  speed = speed > 0.1f ? speed + 0.5f : 0.0f;
  const float t = std::clamp(world().deltaTime() * 10.0f, 0.0f, 1.0f);
  currentAnmSpeed += (speed - currentAnmSpeed) * t;
  speed = std::min(currentAnmSpeed, 1.0f);
  dir = circle->localPosition() - bigCircle->localPosition();
}

glm::vec3 UI_Control::GetDir() const { return speed != 0.0f ? dir * 0.02f : glm::vec3(0.0f); }

void UI_Control::CloseControl() {
  for (auto* o : {bigCircle.get(), circle.get()}) {
    if (!o) continue;
    o->setActive(false);
    o->setLocalPosition(glm::vec3(0.0f));
  }
}

glm::vec3 UI_Control::RingPosition() const { return bigCircle ? bigCircle->localPosition() : glm::vec3(0.0f); }
glm::vec3 UI_Control::KnobPosition() const { return circle ? circle->localPosition() : glm::vec3(0.0f); }

}  // namespace game

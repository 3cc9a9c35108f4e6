#include "player/ui_control.h"

#include <algorithm>
#include <iterator>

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

void UI_Control::Register(engine::ComponentRegistry& r) {
  r.add<UI_Control>("UI_Control").check([](const UI_Control& c, engine::LayoutCheck& out) {
    if (!c.gameObject().child(0)) out.problem("", "needs child 0, the ring");
    if (!c.gameObject().child(1)) out.problem("", "needs child 1, the knob");
  });
}

void UI_Control::onFirstFrame() {
  if (M_Main::main && M_Main::main->ui) {
    engine::GameObject& hud = M_Main::main->ui->gameObject();
    cvsRect = hud.child(0);
    if (cvsRect && cvsRect->childCount() > 0) UICamera = cvsRect->child(0)->getComponent<engine::Camera>();
  }
  bigCircle = gameObject().child(0);
  circle = gameObject().child(1);
}

bool UI_Control::PressIsOverUi() const { return world().ui().isPointerOverUi(); }

bool UI_Control::IsOverUi_Android() const {
  const auto& in = world().input();
  const engine::Touch* t = PrimaryTouch(in);
  if (!t || (t->phase != engine::Touch::Phase::Began && t->phase != engine::Touch::Phase::Moved)) return false;
  return world().ui().isFingerOverUi(t->fingerId);
}

const engine::Touch* UI_Control::PrimaryTouch(const engine::Input& in) {
  if (in.primaryFinger() < 0) return nullptr;
  for (const auto& t : in.touches())
    if (t.fingerId == in.primaryFinger()) return &t;
  return nullptr;
}

namespace {
constexpr const char* kWalkKeys[] = {"W", "A", "S", "D", "Up", "Left", "Down", "Right"};
}  // namespace

bool UI_Control::WalkKeyHeld(const engine::Input& in) {
  return std::any_of(std::begin(kWalkKeys), std::end(kWalkKeys), [&](const char* k) { return in.keyHeld(k); });
}

glm::vec2 UI_Control::KeyDirection(const engine::Input& in) {
  const auto held = [&](const char* a, const char* b) { return in.keyHeld(a) || in.keyHeld(b); };
  const glm::vec2 d(static_cast<float>(held("D", "Right")) - static_cast<float>(held("A", "Left")),
                    static_cast<float>(held("W", "Up")) - static_cast<float>(held("S", "Down")));
  return d == glm::vec2(0.0f) ? d : glm::normalize(d);
}

bool UI_Control::KeysDrive(const engine::Input& in) {
  return !in.primaryHeld() && !in.primaryUp() && KeyDirection(in) != glm::vec2(0.0f);
}

void UI_Control::onFrame() {
  const auto& in = world().input();
  // Only the finger that began the press steers; other fingers tap buttons or are ignored.
  const engine::Touch* touch = in.primaryHeld() ? PrimaryTouch(in) : nullptr;
  const bool touchActive = touch && (touch->phase == engine::Touch::Phase::Began ||
                                     touch->phase == engine::Touch::Phase::Moved);
  if (in.primaryDown() || touchActive) UI_Manager::InUI = PressIsOverUi();

  const engine::Canvas* canvas = cvsRect ? cvsRect->getComponent<engine::Canvas>() : nullptr;
  if (canvas) _pos = world().ui().screenToCanvas(*canvas, in.pointer());

  if (in.primaryDown()) {
    pressStart = {_pos.x, _pos.y, 0.0f};
    if (bigCircle) bigCircle->setLocalPosition(pressStart);
  }

  // The keyboard is a stick held at full deflection that nobody sees; it drives only while no
  // press is held, so a finger or mouse drag takes over.
  if (KeysDrive(in)) {
    UI_Manager::InUI = false;  // no press is on the UI: none is held
    CloseControl();
    keysDriving = true;
    Drive(1.0f);
    dir = glm::vec3(KeyDirection(in), 0.0f) * 50.0f;
    return;
  }
  if (keysDriving && !in.primaryHeld()) {
    // The last walking key went up: a release, as at the end of a drag.
    keysDriving = false;
    speed = 0.0f;
    currentAnmSpeed = 0.0f;
    return;
  }
  keysDriving = false;

  if (UI_Manager::InUI) {
    CloseControl();
    return;
  }
  if (in.primaryHeld()) {
    // A press that began on the UI and has just left it: the stick appears where the press
    // began, as if it had begun there, instead of at the canvas centre where it was hidden.
    if (!in.primaryDown() && bigCircle && !bigCircle->activeSelf()) {
      bigCircle->setLocalPosition(pressStart);
      dir = glm::vec3(0.0f);
    }
    FixPos();
  }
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
    Drive(d / 50.0f);
  } else {
    // The ring creeps after the finger in the direction the stick pointed last frame; the knob
    // is then put on the edge of the ring where it now is, so a stick held beyond the edge
    // keeps its full length of 50 (placing it before the creep would leave it at 45).
    const glm::vec3 moved = ring + normalizedOrZero(dir) * 5.0f;
    bigCircle->setLocalPosition(moved);
    circle->setLocalPosition(moved + normalizedOrZero(p - moved) * 50.0f);
    Drive(1.0f);
  }
  dir = circle->localPosition() - bigCircle->localPosition();
}

void UI_Control::Drive(float deflection) {
  const float target = deflection > 0.1f ? deflection + 0.5f : 0.0f;  // dead zone and boost
  const float t = std::clamp(world().deltaTime() * 10.0f, 0.0f, 1.0f);
  currentAnmSpeed += (target - currentAnmSpeed) * t;
  // Smoothing alone only ever halves the way to 0; in the dead zone the stick comes to rest.
  if (target == 0.0f && currentAnmSpeed < kRestBelow) currentAnmSpeed = 0.0f;
  speed = std::min(currentAnmSpeed, 1.0f);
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

/*
 * Once a frame this picks one place off screen, draws a line on the canvas from the player's feet
 * towards it, and puts the arrow where that line meets the inset screen border. The place comes
 * from GuideChoice when the scene has one, otherwise from a scan of the payable pads. InView
 * decides in both cases whether the player already sees the place, and with nothing left to point
 * at Hide clears the state that Pointed and Shown report.
 */
#include "guidance/edge_pointer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "guidance/guide_choice.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "platform/world.h"
#include "player/player_move.h"
#include "player/target.h"
#include "unlocking/new_trigger.h"

namespace game {

bool EdgePointer::InView(const engine::Camera& camera, glm::vec3 point, glm::vec2 screen) {
  const auto at = camera.worldToScreen(point, screen);
  if (!at) return false;
  // The side inset comes from the width and also serves the bottom edge. On a 1000 by 2000 screen,
  // side is 40 and top is 160, so x from 40 to 960 and y from 160 to 1960 count as in view.
  const float side = screen.x * 0.04f;
  const float top = screen.y * 0.08f;  // the coin pill and the level text
  return at->x >= side && at->x <= screen.x - side && at->y >= top && at->y <= screen.y - side;
}

// Reads the player without a null test, so call it only while PlayerMove::playerMove is set. One
// payable pad in view ends the search with null, even if a nearer one is off screen. Distance
// ignores height.
NewTrigger* EdgePointer::Choose(const engine::Camera& camera, glm::vec2 screen) const {
  const glm::vec3 me = PlayerMove::playerMove->gameObject().position();
  NewTrigger* nearest = nullptr;
  float best = std::numeric_limits<float>::max();
  for (const auto& ref : NewTrigger::check.Zones()) {
    NewTrigger* z = ref.get();
    if (!z || !z->Payable()) continue;
    const glm::vec3 at = z->gameObject().position();
    if (InView(camera, at, screen)) return nullptr;  // the way is on screen already
    const float d = glm::distance(glm::vec2(at.x, at.z), glm::vec2(me.x, me.z));
    if (d < best) {
      best = d;
      nearest = z;
    }
  }
  return nearest;
}

void EdgePointer::Hide() {
  pointed = nullptr;
  shown = false;
  for (std::size_t i = 0; i < gameObject().childCount(); ++i) gameObject().child(i)->setActive(false);
}

void EdgePointer::onLateFrame() {
  PlayerMove* pm = PlayerMove::playerMove;
  const engine::Camera* camera = pm ? pm->mainCamera.get() : nullptr;
  const Target* guide = pm ? pm->target.get() : nullptr;
  const bool guided = guide && guide->gameObject().activeInHierarchy() && !guide->tars.empty();
  const glm::vec2 screen = world().screenSize();
  // camera must be tested first: it is null whenever pm is, and the short circuit then keeps the
  // later calls off a null player.
  const bool free = camera && !guided && !pm->LimitMove() && !pm->Flying();
  std::optional<glm::vec3> place;
  int price = -1;
  NewTrigger* zone = nullptr;
  // An existing GuideChoice has the last word: when its pick is none or already in view, the pad
  // scan is not tried as a substitute.
  if (free && GuideChoice::instance) {
    const GuideChoice::Pick& pick = GuideChoice::instance->Current();
    if (pick.kind != GuideChoice::Kind::none && !InView(*camera, pick.at, screen)) {
      place = pick.at;
      price = pick.price;
      zone = pick.zone.get();
    }
  } else if (free) {
    zone = Choose(*camera, screen);
    if (zone) {
      place = zone->gameObject().position();
      price = zone->needMoney;
    }
  }
  if (!place) {
    Hide();
    return;
  }
  pointed = zone ? engine::Ref<NewTrigger>(*zone) : engine::Ref<NewTrigger>();
  shown = true;

  // The way on screen: from the player's feet towards a point a step along the floor to the
  // pad, which stays in front of the camera wherever the pad is.
  const glm::vec3 me = pm->gameObject().position();
  glm::vec3 toward = *place - me;
  toward.y = 0.0f;
  // With the player on the spot there is no direction, and normalizing a zero vector would give
  // NaN coordinates.
  if (glm::length(toward) < 1e-3f) return;
  const auto from = camera->worldToScreen(me, screen);
  const auto step = camera->worldToScreen(me + glm::normalize(toward), screen);
  if (!from || !step) return;
  const engine::Canvas* canvas = nullptr;
  for (const engine::GameObject* o = gameObject().parent(); o && !canvas; o = o->parent())
    canvas = o->getComponent<engine::Canvas>();
  if (!canvas) return;
  const engine::Ui& ui = world().ui();
  const glm::vec2 origin = ui.screenToCanvas(*canvas, *from);
  glm::vec2 dir = ui.screenToCanvas(*canvas, *step) - origin;
  if (glm::length(dir) < 1e-4f) return;
  dir = glm::normalize(dir);

  // Out along that way to the edge of the screen, less the margin (more at the top, where the
  // coin pill is); the bubble sits inside the arrow, wholly on screen.
  const glm::vec2 half = glm::vec2(screen) * 0.5f / ui.scaleFactor(*canvas);
  // Canvas coordinates here start at the screen's centre with y upwards. A 1080 by 1920 screen at
  // scale 1 gives half (540, 960), so with the default margins lo is (-484, -904) and hi is (484,
  // 710).
  const glm::vec2 lo = -half + glm::vec2(margin), hi = half - glm::vec2(margin, topMargin);
  // t is the distance to the first border the line crosses. From origin (0, 0) along (0.6, 0.8)
  // the right border is 807 away and the top 888, so the arrow lands at about (484, 645). A nearly
  // zero component is skipped to avoid dividing by it.
  float t = std::numeric_limits<float>::max();
  if (std::abs(dir.x) > 1e-4f) t = std::min(t, ((dir.x > 0.0f ? hi.x : lo.x) - origin.x) / dir.x);
  if (std::abs(dir.y) > 1e-4f) t = std::min(t, ((dir.y > 0.0f ? hi.y : lo.y) - origin.y) / dir.y);
  const glm::vec2 at = origin + dir * std::max(t, 0.0f);
  gameObject().setLocalPosition(glm::vec3(at, 0.0f));

  if (engine::GameObject* arrow = gameObject().child(0)) {
    arrow->setActive(true);
    arrow->setLocalPosition(glm::vec3(0.0f));
    // The image points up at angle 0, so a dir of (1, 0) gives -90 degrees, a clockwise quarter
    // turn.
    arrow->setLocalEulerAngles({0.0f, 0.0f, glm::degrees(std::atan2(-dir.x, dir.y))});
  }
  if (engine::GameObject* bubble = gameObject().child(1)) {
    bubble->setActive(price >= 0);
    glm::vec2 size(0.0f);
    if (const auto* rect = bubble->getComponent<engine::UiRect>()) size = rect->size;
    const glm::vec2 room = half - size * 0.5f - glm::vec2(16.0f);
    // The bubble is moved back towards the player and then clamped so that its whole size plus 16
    // units fits on screen. It is a child of the arrow's holder, hence the subtraction of at
    // below.
    const glm::vec2 spot = glm::clamp(at - dir * bubbleOffset, -room, glm::vec2(room.x, std::min(room.y, hi.y)));
    bubble->setLocalPosition(glm::vec3(spot - at, 0.0f));
    if (engine::GameObject* label = bubble->child(0))
      if (auto* text = label->getComponent<engine::Text>()) text->text = std::to_string(price);
  }
}

void EdgePointer::Register(engine::ComponentRegistry& r) {
  r.add<EdgePointer>("EdgePointer")
      .field("margin", &EdgePointer::margin)
      .field("topMargin", &EdgePointer::topMargin)
      .field("bubbleOffset", &EdgePointer::bubbleOffset)
      .check([](const EdgePointer& p, engine::LayoutCheck& out) {
        const engine::GameObject& o = p.gameObject();
        if (!o.child(0)) out.problem("", "needs child 0, the arrow");
        const engine::GameObject* bubble = o.child(1);
        if (!bubble)
          out.problem("", "needs child 1, the price bubble");
        else if (!bubble->child(0) || !bubble->child(0)->getComponent<engine::Text>())
          out.problem("", "the price bubble (child 1) needs a Text at its child 0, the price");
      });
}

}  // namespace game

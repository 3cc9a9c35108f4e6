/*
 * Answers where UI objects lie on the screen and turns mouse and touch input into button clicks.
 * Hit tests walk the active objects, find an object's canvas, resolve its rectangle through its
 * parents and compare it with the screen point converted to that canvas's units. beginFrame reads
 * input already applied for the frame and keeps one button slot for the mouse and one per finger:
 * press fills a slot, release empties it and may run the click. The main camera lookup uses the
 * same walk.
 */
#include "platform/ui.h"

#include <algorithm>
#include <cmath>

#include "platform/visual.h"
#include "platform/world.h"

namespace engine {

namespace {

// Depth-first over active objects, in drawing order, so later hits are on top.
template <class Fn>
void forEachActiveObject(GameObject& o, Fn&& fn) {
  // An inactive object cuts off its whole subtree, including children whose own flag is still on.
  if (!o.activeSelf()) return;
  fn(o);
  for (std::size_t i = 0; i < o.childCount(); ++i) forEachActiveObject(*o.child(i), fn);
}

}  // namespace

// Order matters to listeners: the sound starts first, then actions added from code run, then the
// level-data calls. A call that can't be resolved is logged and the rest still run.
void Button::click() {
  if (!interactable) return;
  if (!clickSound.empty()) world().audio().play(clickSound);
  for (const auto& a : clickActions_) a();
  for (const std::string& call : calls) {
    // Splits at the last colon, so the path may contain colons itself: "A:B:Open" runs "Open" on
    // "A:B".
    const auto colon = call.rfind(':');
    GameObject* target = colon == std::string::npos ? nullptr : world().find(call.substr(0, colon));
    if (!target) {
      world().log().write("button \"" + gameObject().path() + "\": no object for click action \"" + call + "\"");
      continue;
    }
    // The components of the object that know the operation run it; the others are not asked.
    const std::string op = call.substr(colon + 1);
    bool known = false;
    for (const auto& c : target->components()) {
      if (!c->hasAction(op)) continue;
      known = true;
      c->invoke(op, 0.0f);
    }
    if (!known) world().log().write("button \"" + gameObject().path() + "\": \"" + target->path() + "\" has no operation \"" + op + "\"");
  }
}

void HapticsToggle::onCreate() {
  if (mark) mark->setActive(world().haptics().enabled());
}

void HapticsToggle::onLateFrame() {
  // Compares the mark's own flag, not its state in the hierarchy, so hiding a parent panel leaves
  // the setting alone.
  if (mark && mark->activeSelf() != world().haptics().enabled()) world().haptics().setEnabled(mark->activeSelf());
}

Canvas* Ui::canvasOf(const GameObject& object) {
  // Starts at the object itself, so an object holding a Canvas belongs to that one, and the
  // nearest of nested canvases wins.
  for (const GameObject* o = &object; o; o = o->parent()) {
    if (auto* c = o->getComponent<Canvas>()) return c;
  }
  return nullptr;
}

float Ui::scaleFactor(const Canvas& canvas) const {
  const glm::vec2 screen(world_.screenSize());
  // Keeps a zero or negative reference size out of the divisions below.
  const glm::vec2 ref = glm::max(canvas.referenceResolution, glm::vec2(1.0f));
  const float lw = std::log2(screen.x / ref.x);
  const float lh = std::log2(screen.y / ref.y);
  // Blends the two ratios as powers of two, so doubling and halving weigh the same. A 2160x1920
  // screen with a 1080x1920 reference gives logs 1 and 0; at match 0.5 the scale is 2^0.5, about
  // 1.41.
  return std::exp2(lw + (lh - lw) * canvas.match);
}

glm::vec2 Ui::canvasSize(const Canvas& canvas) const {
  return glm::vec2(world_.screenSize()) / scaleFactor(canvas);
}

glm::vec2 Ui::screenToCanvas(const Canvas& canvas, glm::vec2 screen) const {
  const glm::vec2 half = glm::vec2(world_.screenSize()) * 0.5f;
  // Moves the origin to the centre and flips y: at scale 1 on a 1080x1920 screen, pixel (0, 0)
  // becomes (-540, 960).
  return glm::vec2(screen.x - half.x, half.y - screen.y) / scaleFactor(canvas);
}

glm::vec2 Ui::canvasToScreen(const Canvas& canvas, glm::vec2 p) const {
  const glm::vec2 half = glm::vec2(world_.screenSize()) * 0.5f;
  const glm::vec2 s = p * scaleFactor(canvas);
  return {half.x + s.x, half.y - s.y};
}

// Recurses up to the nearest canvas, whose rectangle is centred on the origin whatever UiRect it
// has. With no canvas above, the chain starts from an empty rectangle at the origin.
CanvasRect Ui::rectOf(const GameObject& object) const {
  if (object.getComponent<Canvas>()) {
    const glm::vec2 half = canvasSize(*object.getComponent<Canvas>()) * 0.5f;
    return {-half, half};
  }
  const GameObject* parent = object.parent();
  CanvasRect parentRect = parent ? rectOf(*parent) : CanvasRect{};
  const auto* rect = object.getComponent<UiRect>();
  const glm::vec2 anchor = rect ? rect->anchor : glm::vec2(0.5f);
  const glm::vec2 pivot = rect ? rect->pivot : glm::vec2(0.5f);
  const glm::vec2 size = (rect ? rect->size : glm::vec2(0.0f)) * glm::vec2(object.localScale());
  // In a 1080x1920 canvas, anchor (0.5, 0) with offset (0, 100) lands at (0, -860); a 200x80 rect
  // with a centred pivot then spans (-100, -900) to (100, -820).
  const glm::vec2 at = parentRect.min + anchor * parentRect.size() + glm::vec2(object.localPosition());
  const glm::vec2 min = at - pivot * size;
  return {min, min + size};
}

bool Ui::isOverUi(glm::vec2 screen) const {
  bool hit = false;
  for (std::size_t i = 0; i < world_.rootCount() && !hit; ++i) {
    forEachActiveObject(*world_.root(i), [&](GameObject& o) {
      // The walk can't be stopped from inside, so the remaining objects are skipped cheaply.
      if (hit) return;
      const auto* img = o.getComponent<Image>();
      const auto* txt = o.getComponent<Text>();
      if (!(img && img->raycastTarget) && !(txt && txt->raycastTarget)) return;
      const Canvas* canvas = canvasOf(o);
      if (!canvas || !canvas->active()) return;
      if (rectOf(o).contains(screenToCanvas(*canvas, screen))) hit = true;
    });
  }
  return hit;
}

bool Ui::isPointerOverUi() const { return isOverUi(world_.input().pointer()); }

bool Ui::isFingerOverUi(int fingerId) const {
  for (const Touch& t : world_.input().touches()) {
    if (t.fingerId == fingerId) return isOverUi(t.position);
  }
  return false;
}

Button* Ui::buttonAt(glm::vec2 screen) const {
  // The topmost element under the point takes the press: a button, or an image or text that
  // catches rays, which hands it to the button it belongs to, if any. So a panel drawn over a
  // button keeps the taps on it from reaching the button beneath.
  GameObject* top = nullptr;
  for (std::size_t i = 0; i < world_.rootCount(); ++i) {
    forEachActiveObject(*world_.root(i), [&](GameObject& o) {
      const auto* b = o.getComponent<Button>();
      const auto* img = o.getComponent<Image>();
      const auto* txt = o.getComponent<Text>();
      if (!(b && b->created()) && !(img && img->raycastTarget) && !(txt && txt->raycastTarget)) return;
      const Canvas* canvas = canvasOf(o);
      // Each later match replaces the earlier one, leaving the last drawn.
      if (canvas && canvas->active() && rectOf(o).contains(screenToCanvas(*canvas, screen))) top = &o;
    });
  }
  for (GameObject* o = top; o; o = o->parent())
    if (auto* b = o->getComponent<Button>(); b && b->created()) return b;
  return nullptr;
}

void Ui::press(Ref<Button>& slot, glm::vec2 at) {
  Button* b = buttonAt(at);
  // A button that is not interactable still takes the press but leaves the slot empty; nothing
  // beneath it is tried.
  slot = (b && b->interactable) ? Ref<Button>(*b) : Ref<Button>();
  if (slot) slot->pressed_ = true;
}

void Ui::release(Ref<Button>& slot, glm::vec2 at, bool clicks) {
  Button* b = slot.get();
  slot = Ref<Button>();
  if (!b) return;
  b->pressed_ = false;
  // The point is tested again, and so are the button's flags, since the pointer may have slid off
  // or the button been disabled while held.
  if (clicks && buttonAt(at) == b && b->interactable && b->active()) b->click();
}

void Ui::beginFrame() {
  const Input& in = world_.input();
  // The mouse path runs only when no finger drives the primary pointer; fingers are handled below
  // and would otherwise press twice.
  if (in.primaryFinger() < 0) {
    if (in.primaryDown()) press(pressedButton_, in.pointer());
    if (in.primaryUp()) release(pressedButton_, in.pointer(), true);
  }
  for (const Touch& t : in.touches()) {
    const bool ends = t.phase == Touch::Phase::Ended || t.phase == Touch::Phase::Canceled;
    auto it = fingerButtons_.find(t.fingerId);
    if (it == fingerButtons_.end()) {
      if (t.phase == Touch::Phase::Canceled) continue;
      // New this frame (a finger that came and went within one frame is a whole tap). One
      // found standing was down before this UI knew of it: it presses nothing.
      it = fingerButtons_.emplace(t.fingerId, Ref<Button>()).first;
      // A standing finger still keeps its empty slot, so it isn't taken for a new one when it
      // moves later.
      if (t.phase != Touch::Phase::Stationary) press(it->second, t.position);
    }
    if (!ends) continue;
    release(it->second, t.position, t.phase == Touch::Phase::Ended);
    // Forgetting the id lets a later touch that reuses it press afresh.
    fingerButtons_.erase(it);
  }
}

Camera* Camera::main(World& world) {
  Camera* best = nullptr;
  for (std::size_t i = 0; i < world.rootCount(); ++i) {
    forEachActiveObject(*world.root(i), [&](GameObject& o) {
      auto* c = o.getComponent<Camera>();
      // The strict comparison keeps the first camera in hierarchy order when depths tie.
      if (c && !c->uiCamera && c->created() && (!best || c->depth < best->depth)) best = c;
    });
  }
  return best;
}

}  // namespace engine

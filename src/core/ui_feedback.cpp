/*
 * Shows money moving: floating sums over their source, a running gain beside the coin pill, and
 * coins flying to it. The static reports only record what happened, in a pool of numbers, a gain
 * and a count of coins owed; onLateFrame then ages, places and retires them. Numbers and coins are
 * prepared HUD children reused in turn, and a negative age or flight time marks one as free.
 * Reports close together merge, so a stream of small payments reads as one sum.
 */
#include "core/ui_feedback.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "core/ui_manager.h"
#include "platform/ease.h"
#include "platform/world.h"

namespace game {

namespace {

// How far a number rises over its life, in canvas units, and how it pops as a piece joins.
constexpr float kRise = 110.0f;
constexpr float kPop = 0.35f;
// A joining piece sets the pop to 1, a scale of 1.35, which falls back to normal over this time.
constexpr float kPopSeconds = 0.15f;
constexpr float kBumpSeconds = 0.2f;
constexpr float kBump = 0.14f;
constexpr float kLaunchGap = 0.06f;
// Where the numbers stand over what they belong to, in world units.
const glm::vec3 kOverPlayer(0.0f, 2.4f, 0.0f);
const glm::vec3 kOverPad(1.3f, 2.3f, 0.0f);  // beside the pad's price, to its right

// Full opacity for the first 55 percent of the life, then a straight fade: with a life of 1, age
// 0.775 gives 0.5.
float alphaAt(float age, float life) {
  const float fadeFrom = life * 0.55f;
  return age <= fadeFrom ? 1.0f : std::clamp(1.0f - (age - fadeFrom) / (life - fadeFrom), 0.0f, 1.0f);
}

// The sum is a plain amount; the sign alone picks the prefix.
std::string signedText(int sign, int sum) { return (sign > 0 ? "+" : "\xE2\x88\x92") + std::to_string(sum); }

}  // namespace

// The number of children in each box limits how many numbers and coins can show at once. Resting
// scales and the gain's position are recorded here, before any animation moves them, because later
// frames compute from these values.
void UI_Feedback::onCreate() {
  instance = this;
  if (engine::GameObject* box = numbers.get()) {
    for (std::size_t i = 0; i < box->childCount(); ++i) {
      engine::GameObject& o = *box->child(i);
      if (auto* t = o.getComponent<engine::Text>()) {
        Number n;
        n.text = t;
        pool.push_back(n);
        o.setActive(false);
      }
    }
  }
  if (engine::GameObject* box = coins.get()) {
    for (std::size_t i = 0; i < box->childCount(); ++i) {
      Flight f;
      f.coin = box->child(i);
      flights.push_back(f);
      box->child(i)->setActive(false);
    }
  }
  if (pill) pillScale = pill->localScale();
  if (UI_Manager::CoinText) pillTextScale = UI_Manager::CoinText->gameObject().localScale();
  if (engine::Text* g = pillGain.get()) {
    pillGainRest = g->gameObject().localPosition();
    g->gameObject().setActive(false);
  }
}

void UI_Feedback::onDestroyed() {
  if (instance == this) instance = nullptr;
}

// ---------------------------------------------------------------------------------------------
// What the game reports

void UI_Feedback::Collected(int coins, const engine::GameObject& who) {
  // With no feedback component in the scene the reports do nothing, so game code can call them
  // without a check.
  UI_Feedback* self = instance;
  if (!self || coins <= 0) return;
  self->AddNumber(coins, 1, who, kOverPlayer);
  self->AddGain(coins);
  // One coin per report whatever the amount; a stream comes from repeated reports.
  self->LaunchCoins(1, who);
}

void UI_Feedback::CollectedFromHud(int coins, const engine::GameObject& from) {
  UI_Feedback* self = instance;
  if (!self || coins <= 0) return;
  // The source is a HUD element, so its place is taken in canvas units and no camera projection is
  // needed.
  const glm::vec2 at = self->world().ui().rectOf(from).center();
  self->AddNumber(coins, 1, from, glm::vec3(0.0f), at);
  self->AddGain(coins);
  self->LaunchCoins(MostCoinsPerBurst, at);
}

void UI_Feedback::AddGain(int coins) {
  // Gains of 20 and 30 within the burst time show +50, and a gain of 10 after it starts again at
  // +10. Each piece restarts the clock, so the window runs from the latest one.
  gain.sum = gain.age >= 0.0f && gain.age < BurstSeconds ? gain.sum + coins : coins;
  gain.age = 0.0f;
  gain.pop = 1.0f;
}

void UI_Feedback::Paid(int coins, const engine::GameObject& where) {
  if (UI_Feedback* self = instance; self && coins > 0) self->AddNumber(coins, -1, where, kOverPad);
}

void UI_Feedback::Built(engine::GameObject& site, glm::vec3 pivot) {
  UI_Feedback* self = instance;
  if (!self) return;
  // The component is added on the first build effect of a site and reused from then on.
  auto* squash = site.getComponent<engine::SquashStretch>();
  if (!squash) squash = &site.addComponent<engine::SquashStretch>();
  squash->Play();
  if (engine::ParticleEmitter* e = self->siteBurst.get()) {
    e->gameObject().setPosition(pivot);
    e->Play();
  }
}

void UI_Feedback::Bought(const engine::GameObject& card, int price) {
  UI_Feedback* self = instance;
  if (!self) return;
  engine::Ui& ui = self->world().ui();
  // A free purchase shows no number but still sparkles.
  if (price > 0) self->AddNumber(price, -1, card, glm::vec3(0.0f), ui.rectOf(card).center());
  engine::ParticleEmitter* e = self->sparkle.get();
  if (!e) return;
  engine::GameObject& o = e->gameObject();
  const engine::GameObject* parent = o.parent();
  // The emitter stands at the card's centre: its own rectangle is a point at its offset from
  // the centre of its parent's.
  const glm::vec2 at = ui.rectOf(card).center() - (parent ? ui.rectOf(*parent).center() : glm::vec2(0.0f));
  o.setLocalPosition(glm::vec3(at, 0.0f));
  e->Play();
  if (engine::GameObject* glow = o.childCount() > 0 ? o.child(0) : nullptr) {
    auto* image = glow->getComponent<engine::Image>();
    if (!image) return;
    glow->setActive(true);
    glow->setLocalScale(glm::vec3(1.0f));
    // The tween holds weak handles and tests them, since the card's glow may be gone before it
    // ends. As the alpha runs from 0.55 to 0 the glow grows from 1 to 1.066, then switches off.
    engine::Ref<engine::Image> ref(*image);
    engine::Ref<engine::GameObject> g(*glow);
    self->world().tweens().value(0.55f, 0.0f, 0.6f, [ref, g](float a) {
      if (!ref || !g) return;
      ref->color.a = a;
      g->setLocalScale(glm::vec3(1.0f + 0.12f * (0.55f - a)));
      if (a <= 0.0f) g->setActive(false);
    }, glow->lifeRef());
  }
}

void UI_Feedback::Filled(glm::vec3 at) {
  UI_Feedback* self = instance;
  engine::ParticleEmitter* e = self ? self->glow.get() : nullptr;
  if (!e) return;
  e->gameObject().setPosition(at);
  e->Play();
}

// ---------------------------------------------------------------------------------------------
// Floating numbers

void UI_Feedback::AddNumber(int amount, int sign, const engine::GameObject& anchor, glm::vec3 lift,
                            std::optional<glm::vec2> onCanvas) {
  // The slot is a running number with the same anchor and sign, else the first free one, else the
  // oldest. Gains and payments at one place therefore never mix. With an empty pool nothing is
  // shown.
  Number* slot = nullptr;
  for (Number& n : pool) {
    // A piece that comes soon after the last joins its number: a burst reads as one sum.
    if (n.age >= 0.0f && n.age < BurstSeconds && n.sign == sign && n.anchor.get() == &anchor) {
      slot = &n;
      break;
    }
  }
  if (!slot) {
    for (Number& n : pool) {
      if (n.age < 0.0f) {
        slot = &n;
        break;
      }
      if (!slot || n.age > slot->age) slot = &n;  // none free: the oldest makes way
    }
    if (!slot) return;
    slot->sum = 0;
    slot->sign = sign;
    slot->anchor = &anchor;
    slot->lift = lift;
    slot->onCanvas = onCanvas;
  }
  // A joining piece keeps the lift and canvas place of the first but restarts the age, so the
  // number stays up while pieces keep coming.
  slot->sum += amount;
  slot->age = 0.0f;
  slot->pop = 1.0f;
  // Remembered so that the number can finish its life in place if the anchor is destroyed.
  slot->at = anchor.position();
  if (engine::Text* t = slot->text.get()) {
    t->text = signedText(sign, slot->sum);
    t->color = sign > 0 ? gainColor : spendColor;
    t->gameObject().setActive(true);
  }
  PlaceNumber(*slot);
}

// Recomputed from the anchor each time, so a world number follows both its object and the camera,
// while a canvas number keeps the fixed place it was given.
void UI_Feedback::PlaceNumber(Number& n) {
  engine::Text* t = n.text.get();
  if (!t) return;
  if (const engine::GameObject* a = n.anchor.get()) n.at = a->position();
  engine::GameObject& o = t->gameObject();
  glm::vec2 p = n.onCanvas.value_or(glm::vec2(0.0f));
  if (!n.onCanvas && !ToCanvas(n.at + n.lift, p)) {
    // Hidden but not retired: its age runs on, and it appears again if the point can be placed
    // before its life ends.
    o.setActive(false);
    return;
  }
  const float life = std::clamp(n.age / NumberSeconds, 0.0f, 1.0f);
  // The rise is quick at first: halfway through the life it has covered 0.875 of the way, about 96
  // of 110 units.
  p.y += kRise * engine::evaluateEase(engine::Ease::OutCubic, life);
  const engine::GameObject* parent = o.parent();
  // Positions are computed on the canvas, but the local position counts from the parent's centre.
  if (parent) p -= world().ui().rectOf(*parent).center();
  o.setLocalPosition(glm::vec3(p, 0.0f));
  const float s = 1.0f + kPop * n.pop;
  o.setLocalScale(glm::vec3(s, s, 1.0f));
  t->color.a = alphaAt(n.age, NumberSeconds);
  t->outlineColor.a = t->color.a * 0.9f;
  o.setActive(true);
}

// Looks the camera up again whenever the kept reference is empty. On false, out is left as it was.
bool UI_Feedback::ToCanvas(glm::vec3 point, glm::vec2& out) {
  if (!camera) camera = engine::Camera::main(world());
  const engine::Camera* cam = camera.get();
  const engine::Canvas* canvas = engine::Ui::canvasOf(gameObject());
  if (!cam || !canvas) return false;
  const glm::vec2 screen(world().screenSize());
  const std::optional<glm::vec2> s = cam->worldToScreen(point, screen);
  if (!s) return false;
  out = world().ui().screenToCanvas(*canvas, *s);
  return true;
}

// ---------------------------------------------------------------------------------------------
// Coins to the pill

void UI_Feedback::LaunchCoins(int count, const engine::GameObject& from) {
  // The cap keeps a long burst from queueing coins without end. Coins still owed from an earlier
  // report leave from the newest source, since only one start place is kept.
  coinsOwed = std::min(coinsOwed + count, MostCoinsPerBurst);
  launchFrom = &from;
  launchFromCanvas.reset();
}

void UI_Feedback::LaunchCoins(int count, glm::vec2 fromCanvas) {
  coinsOwed = std::min(coinsOwed + count, MostCoinsPerBurst);
  launchFrom = nullptr;
  launchFromCanvas = fromCanvas;
}

// ---------------------------------------------------------------------------------------------
// Every frame, after the camera has moved

void UI_Feedback::onLateFrame() {
  // Unscaled time keeps the feedback moving while the game's time scale is 0.
  const float dt = world().unscaledDeltaTime();

  for (Number& n : pool) {
    if (n.age < 0.0f) continue;
    n.age += dt;
    n.pop = std::max(0.0f, n.pop - dt / kPopSeconds);
    if (n.age >= NumberSeconds) {
      n.age = -1.0f;
      n.anchor = nullptr;
      // Cleared so the next use of this slot does not inherit a canvas place.
      n.onCanvas.reset();
      if (engine::Text* t = n.text.get()) t->gameObject().setActive(false);
      continue;
    }
    PlaceNumber(n);
  }

  if (engine::Text* g = pillGain.get(); g && gain.age >= 0.0f) {
    gain.age += dt;
    gain.pop = std::max(0.0f, gain.pop - dt / kPopSeconds);
    engine::GameObject& o = g->gameObject();
    // The gain lives for the burst time plus a number's life, because its drift and fade begin
    // only once the burst is over.
    if (gain.age >= NumberSeconds + BurstSeconds) {
      gain.age = -1.0f;
      o.setActive(false);
    } else {
      // The pill's number holds while the burst lasts, then drifts up and fades.
      const float rise = std::max(0.0f, gain.age - BurstSeconds) / NumberSeconds;
      g->text = "+" + std::to_string(gain.sum);
      g->color.a = alphaAt(std::max(0.0f, gain.age - BurstSeconds), NumberSeconds);
      g->outlineColor.a = g->color.a * 0.9f;
      const float s = 1.0f + kPop * gain.pop;
      o.setLocalScale(glm::vec3(s, s, 1.0f));
      o.setLocalPosition(pillGainRest + glm::vec3(0.0f, 40.0f * engine::evaluateEase(engine::Ease::OutCubic, rise), 0.0f));
      o.setActive(true);
    }
  }

  // Launch the coins owed, one every few hundredths of a second.
  launchWait = std::max(0.0f, launchWait - dt);
  const engine::GameObject* target = coinTarget.get();
  while (coinsOwed > 0 && launchWait <= 0.0f) {
    // Counted off before the checks, so a coin without a target, a start or a free piece is
    // dropped and not retried. Setting the wait also ends the loop, so a slow frame still launches
    // one coin at most.
    --coinsOwed;
    launchWait = kLaunchGap;
    const engine::GameObject* from = launchFrom.get();
    glm::vec2 start = launchFromCanvas.value_or(glm::vec2(0.0f));
    if (!target) break;
    if (!launchFromCanvas && (!from || !ToCanvas(from->position() + glm::vec3(0.0f, 1.2f, 0.0f), start))) break;
    auto free = std::find_if(flights.begin(), flights.end(), [](const Flight& f) { return f.t < 0.0f && f.coin; });
    if (free == flights.end()) break;
    free->from = start;
    const glm::vec2 to = world().ui().rectOf(*target).center();
    // The bend point lies a quarter of the distance to the side of the midpoint. From (0, 0) to
    // (0, 400) it is (-100, 200), and (100, 200) for the next coin.
    const glm::vec2 d = to - start;
    // Bent to one side, alternately, so a stream of coins fans out.
    free->bend = (start + to) * 0.5f + glm::vec2(-d.y, d.x) * 0.25f * static_cast<float>(launchSide);
    launchSide = -launchSide;
    free->t = 0.0f;
  }

  for (Flight& f : flights) {
    if (f.t < 0.0f) continue;
    engine::GameObject* coin = f.coin.get();
    if (!coin || !target) {
      f.t = -1.0f;
      continue;
    }
    f.t += dt / CoinFlightSeconds;
    if (f.t >= 1.0f) {
      f.t = -1.0f;
      coin->setActive(false);
      // The pill answers the arrival of the coin, not its launch.
      Bump();
      continue;
    }
    // Read anew each frame, so a coin still lands on the pill if the layout shifts during the
    // flight.
    const glm::vec2 to = world().ui().rectOf(*target).center();
    // Picks up speed toward the pill, as if drawn in.
    const float u = engine::evaluateEase(engine::Ease::InQuad, f.t);
    // A quadratic Bezier curve: u = 0 gives the start and u = 1 the pill. Halfway through the time
    // u is 0.25, so most of the path falls in the second half.
    const glm::vec2 p = (1.0f - u) * (1.0f - u) * f.from + 2.0f * (1.0f - u) * u * f.bend + u * u * to;
    const engine::GameObject* parent = coin->parent();
    const glm::vec2 origin = parent ? world().ui().rectOf(*parent).center() : glm::vec2(0.0f);
    coin->setLocalPosition(glm::vec3(p - origin, 0.0f));
    const float s = 1.0f - 0.25f * u;
    coin->setLocalScale(glm::vec3(s, s, 1.0f));
    coin->setActive(true);
  }

  if (bump >= 0.0f) {
    bump += dt;
    // Half a sine wave: the scale peaks at 1.14 after 0.1 seconds and ends at exactly 1. It
    // multiplies the recorded resting scales, so repeated bumps do not add up.
    const float x = bump >= kBumpSeconds ? 0.0f : std::sin(3.14159265f * bump / kBumpSeconds);
    if (bump >= kBumpSeconds) bump = -1.0f;
    const float s = 1.0f + kBump * x;
    if (engine::GameObject* p = pill.get()) p->setLocalScale(pillScale * glm::vec3(s, s, 1.0f));
    if (engine::Text* t = UI_Manager::CoinText.get()) t->gameObject().setLocalScale(pillTextScale * glm::vec3(s, s, 1.0f));
  }
}

std::vector<UI_Feedback::Shown> UI_Feedback::LiveNumbers() const {
  std::vector<Shown> out;
  // Lists running numbers even while they are hidden for want of a place on the canvas.
  for (const Number& n : pool)
    if (n.age >= 0.0f && n.text) out.push_back({n.text->text, n.age});
  return out;
}

int UI_Feedback::CoinsInFlight() const {
  // Counts coins already launched, not those still owed.
  return static_cast<int>(std::count_if(flights.begin(), flights.end(), [](const Flight& f) { return f.t >= 0.0f; }));
}

void UI_Feedback::Register(engine::ComponentRegistry& r) {
  r.add<UI_Feedback>("UI_Feedback")
      .field("numbers", &UI_Feedback::numbers)
      .field("coins", &UI_Feedback::coins)
      .field("pillGain", &UI_Feedback::pillGain)
      .field("coinTarget", &UI_Feedback::coinTarget)
      .field("pill", &UI_Feedback::pill)
      .field("siteBurst", &UI_Feedback::siteBurst)
      .field("glow", &UI_Feedback::glow)
      .field("sparkle", &UI_Feedback::sparkle)
      .field("gainColor", &UI_Feedback::gainColor)
      .field("spendColor", &UI_Feedback::spendColor)
      .check([](const UI_Feedback& f, engine::LayoutCheck& out) {
        // Placing numbers needs a canvas above this object, as ToCanvas fails without one.
        if (!engine::Ui::canvasOf(f.gameObject())) out.problem("", "must lie under a canvas (its numbers are placed on it)");
        for (const auto& [field, box] : {std::pair{"numbers", f.numbers.get()}, std::pair{"coins", f.coins.get()}}) {
          if (!box) continue;
          if (!engine::Ui::canvasOf(*box)) out.problem(field, "must lie under a canvas");
          // Each child must carry the component its box is used for; onCreate would leave a number
          // without a Text out of the pool. An unset box passes, since both are optional.
          for (std::size_t i = 0; i < box->childCount(); ++i) {
            const engine::GameObject& c = *box->child(i);
            if (std::string(field) == "numbers" ? !c.getComponent<engine::Text>() : !c.getComponent<engine::Image>())
              out.problem(field, "child " + std::to_string(i) + " (\"" + c.path() + "\") needs " +
                                     (std::string(field) == "numbers" ? "a Text" : "an Image"));
          }
        }
      });
}

}  // namespace game

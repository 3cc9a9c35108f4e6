#include "unlocking/new_trigger.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "audio/sound_names.h"
#include "core/game_context.h"
#include "core/m_coin.h"
#include "core/ui_feedback.h"
#include "flights/airport_control.h"
#include "platform/object_tweens.h"
#include "platform/physics.h"
#include "player/player_move.h"
#include "player/ui_control.h"
#include "tools/awake_another.h"

namespace game {

// ---------------------------------------------------------------------------------------------
// The broadcast

void Checked::Add(NewTrigger& zone) { zones_.emplace_back(zone); }

void Checked::Remove(const NewTrigger& zone) {
  std::erase_if(zones_, [&](const engine::Ref<NewTrigger>& z) { return !z || z.get() == &zone; });
}

void Checked::operator()() const {
  // A copy: zones switched on during the call are reached by the nested broadcast of the zone
  // that switched them on, and zones that go away meanwhile are skipped.
  const auto zones = zones_;
  for (const auto& z : zones) {
    // A zone of a level on its way out, or switched off with its site, takes no part.
    if (NewTrigger* zone = z.get(); zone && zone->gameObject().activeInHierarchy()) zone->CheckNeed();
  }
}

// ---------------------------------------------------------------------------------------------
// The zone

namespace {

// A built object may switch on a site that stays where it is in the level (AwakeAnother): the
// sites that showing `built` wakes, on its own object and on the children it shows with it.
template <class Fn>
void forEachWoken(const engine::GameObject& built, Fn&& fn) {
  for (const auto& c : built.components())
    if (const auto* wake = dynamic_cast<const AwakeAnother*>(c.get()); wake && wake->another) fn(*wake->another);
  for (std::size_t i = 0; i < built.childCount(); ++i)
    if (built.child(i)->activeSelf()) forEachWoken(*built.child(i), fn);
}

// Grows an object from almost nothing to its own size about `pivot`, a world point: a site
// switched on from a zone's built object rises out of the zone's pad rather than its own origin.
void popIn(engine::GameObject& o, glm::vec3 pivot) {
  constexpr float kFrom = 0.01f;
  const glm::vec3 scale = o.localScale();
  const glm::vec3 at = o.localPosition();
  const glm::mat4 parent = o.worldMatrix() * glm::inverse(o.localMatrix());
  const glm::vec3 p(glm::inverse(parent) * glm::vec4(pivot, 1.0f));
  o.setLocalScale(scale * kFrom);
  o.setLocalPosition(p + (at - p) * kFrom);
  engine::tweenScale(o, scale, 0.35f).setEase(engine::Ease::OutBack);
  engine::tweenLocalPosition(o, at, 0.35f).setEase(engine::Ease::OutBack);
  UI_Feedback::Built(o, pivot);
}

}  // namespace

std::string NewTrigger::SaveKey() const { return BuildTypeName(buildType) + std::to_string(typeNum); }

std::string NewTrigger::LookKey() const {
  // The HR shop is shown the first time it opens as well, under a key of its own.
  if (buildType == BuildType::manager) return "lookManager" + std::to_string(typeNum);
  if (buildType == BuildType::hr) return "lookHR" + std::to_string(typeNum);
  return {};
}

bool NewTrigger::Payable() const {
  const engine::GameObject* pad = PayPad();
  const engine::GameObject* built = Built();
  return gameObject().activeInHierarchy() && pad && pad->activeSelf() && built && !built->activeSelf() && needMoney > 0;
}

void NewTrigger::onCreate() {
  if (engine::GameObject* pad = PayPad()) {
    if (engine::GameObject* fill = pad->child(3)) filled = fill->getComponent<engine::Image>();
    oriSacle = pad->localScale();
  }
  auto& prefs = world().prefs();
  if (!prefs.hasKey(SaveKey())) {
    prefs.setInt(SaveKey(), needMaxNum);
    prefs.flush();
  }
  needMoney = prefs.getInt(SaveKey());
  check.Add(*this);
  bindAction("SolveBug", [this] { SolveBug(); });
}

void NewTrigger::onFirstFrame() {
  ShowNeedMoney();
  if (needMoney <= 0) {
    engine::GameObject* pad = PayPad();
    if (!pad || !pad->activeSelf()) return;
    ++rebuilding;
    Unlocked();
    --rebuilding;
  }
  RefreshFilled();
}

void NewTrigger::onFrame() {
  if (!hideAfterPan) return;
  const PlayerMove* pm = PlayerMove::playerMove;
  engine::GameObject* pad = PayPad();
  const bool queued = pm && pad &&
                      std::any_of(pm->cTarTrans.begin(), pm->cTarTrans.end(),
                                  [pad](const engine::Ref<engine::GameObject>& t) { return t.get() == pad; });
  if (queued) return;
  hideAfterPan = false;
  if (pad) pad->setActive(false);
}

void NewTrigger::onDestroyed() { check.Remove(*this); }

void NewTrigger::ShowNeedMoney() {
  if (auto* t = numText.get()) t->text = std::to_string(needMoney);
}

void NewTrigger::LockTime() {
  isLocked = true;
  isLockedTime = true;
  engine::Ref<NewTrigger> self(*this);
  world().tweens().timer(0.5f, gameObject().lifeRef()).onComplete([self] {
    if (self) self->isLockedTime = false;
  });
}

void NewTrigger::GetCoin() {
  RefreshFilled();
  world().prefs().setInt(SaveKey(), needMoney);
  if (needMoney <= 0) Unlocked();
}

void NewTrigger::RefreshFilled() {
  auto* f = filled.get();
  if (!f) return;
  // A zone that costs nothing is full rather than a division by zero.
  f->fillAmount = needMaxNum <= 0 ? 1.0f
                                  : static_cast<float>(needMaxNum - needMoney) / static_cast<float>(needMaxNum);
}

bool NewTrigger::IsUnlock() const {
  auto& prefs = World().prefs();
  if (!prefs.hasKey(SaveKey())) prefs.setInt(SaveKey(), needMaxNum);
  return prefs.getInt(SaveKey()) <= 0;
}

void NewTrigger::SolveBug() {
  if (buildType != BuildType::addPlane || !IsUnlock()) return;
  if (engine::GameObject* pad = PayPad()) pad->setActive(false);
}

void NewTrigger::DropPadPan() {
  PlayerMove* pm = PlayerMove::playerMove;
  engine::GameObject* pad = PayPad();
  if (!pm || !pad) return;
  auto& queue = pm->cTarTrans;
  auto it = std::find_if(queue.begin(), queue.end(),
                         [pad](const engine::Ref<engine::GameObject>& t) { return t.get() == pad; });
  if (it == queue.end()) return;
  // The front target's pan has started once the player is held for it.
  if (it == queue.begin() && pm->LimitMove()) {
    hideAfterPan = true;
    return;
  }
  queue.erase(it);
}

void NewTrigger::Unlocked() {
  if (unlocked) return;
  unlocked = true;
  if (rebuilding == 0) world().audio().play(audio::sound::kSiteBuilt);
  for (const auto& z : nextUnlock) {
    if (NewTrigger* next = z.get()) next->gameObject().setActive(true);
  }
  if (engine::GameObject* pad = PayPad()) pad->setActive(false);
  DropPadPan();
  if (engine::GameObject* built = Built()) {
    built->setActive(true);
    // Built while the player looks on, the site pops in; rebuilt at level start, it just stands.
    const bool pans = !LookKey().empty() && !world().prefs().hasKey(LookKey());
    if (rebuilding == 0 && !pans) {
      const glm::vec3 pivot = built->position();
      popIn(*built, pivot);
      // A site is popped in once: a second pop-in would start from the shrunken, displaced
      // state of the first and leave it there.
      std::vector<const engine::GameObject*> popped{built};
      forEachWoken(*built, [&](engine::GameObject& site) {
        if (std::find(popped.begin(), popped.end(), &site) != popped.end()) return;
        popped.push_back(&site);
        popIn(site, pivot);
      });
    }
  }
  // No more enter, stay or leave: the trigger volume goes with the payment.
  for (const auto& c : gameObject().components()) {
    if (auto* col = dynamic_cast<engine::Collider*>(c.get())) col->enabled = false;
  }
  auto& prefs = world().prefs();
  const std::string look = LookKey();
  if (!look.empty() && !moveCamera && !prefs.hasKey(look)) {
    prefs.setInt(look, 0);
    if (PlayerMove::playerMove && Built()) PlayerMove::playerMove->cTarTrans.emplace_back(*Built());
    moveCamera = true;
  }
  if (buildType == BuildType::manager || buildType == BuildType::hr) return;
  check();
  if (buildType == BuildType::addPlane) {
    const engine::GameObject* holder = gameObject().parent();
    if (AirportControl* wing = holder && holder->parent() ? holder->parent()->getComponent<AirportControl>() : nullptr)
      wing->AddPlane();
    invoke("SolveBug", 0.1f);
  }
}

void NewTrigger::CheckNeed() {
  if (topNeed.empty()) return;
  for (const auto& t : topNeed) {
    if (!t || !t->IsUnlock()) return;
  }
  if (!IsUnlock()) {
    invoke("SolveBug", 0.1f);
    if (engine::GameObject* pad = PayPad()) {
      pad->setActive(true);
      const bool pans = buildType == BuildType::next || (buildType == BuildType::addPlane && typeNum % 2 != 0);
      if (pans && !moveCamera) {
        if (PlayerMove::playerMove) PlayerMove::playerMove->cTarTrans.emplace_back(*pad);
        moveCamera = true;
      }
    }
  }
  if (buildType == BuildType::manager || buildType == BuildType::hr) Unlocked();
  if (IsUnlock() && Built() && !Built()->activeSelf()) Unlocked();
}

// ---------------------------------------------------------------------------------------------
// Standing on the zone

void NewTrigger::onTriggerEnter(engine::Collider& other) {
  if (other.gameObject().name() != "PlayerRoot") return;
  if (engine::GameObject* pad = PayPad()) {
    padScale.kill();
    padScale = engine::tweenScale(*pad, oriSacle * 1.2f, 0.3f);
  }
  if (!isLockedTime) isLocked = false;
}

void NewTrigger::onTriggerLeave(engine::Collider& other) {
  const engine::GameObject& o = other.gameObject();
  if (o.name() == "PlayerRoot") {
    if (engine::GameObject* pad = PayPad()) {
      padScale.kill();
      padScale = engine::tweenScale(*pad, oriSacle, 0.3f);
    }
  }
  // The wider "Player" collider leaving means the player has really walked off: slow again.
  if (o.tag() == "Player" && o.name() == "Player") {
    getNeedTime = 0;
    payCount = 1;
    fixMaxNeedTime = maxNeedTime;
    payTicks = 0;
  }
}

float NewTrigger::TickPitch(int tick) {
  static constexpr float kSteps[] = {0.0f, 2.0f, 4.0f, 7.0f, 9.0f, 12.0f};  // semitones
  return std::exp2(kSteps[static_cast<std::size_t>(tick) % std::size(kSteps)] / 12.0f);
}

void NewTrigger::onTriggerStay(engine::Collider& other) {
  engine::GameObject* pad = PayPad();
  // Walking keys are a held press too: walking over a pad with the keyboard pays nothing.
  const engine::Input& in = world().input();
  if (!pad || !pad->activeSelf() || in.primaryHeld() || UI_Control::WalkKeyHeld(in) || isLocked) return;
  if (M_Coin::Coin() > 0 && needMoney > 0 && other.gameObject().name() == "PlayerRoot") ++getNeedTime;
  if (getNeedTime <= fixMaxNeedTime) return;
  getNeedTime = 0;
  if (fixMaxNeedTime > minNeedTime) {
    --fixMaxNeedTime;
    if (fixMaxNeedTime == minNeedTime) payCount = 20;
  }
  // A tick a payment, stepping up a major pentatonic scale over the run and starting again at
  // the bottom after each octave; at most kTicksPerSecond, so fast payments stay distinct
  // ticks instead of a buzz (the payments themselves keep their pace).
  if (world().time() - lastTick >= 1.0 / kTicksPerSecond - 1e-6) {
    world().audio().play(audio::sound::kCoinTick, 0.6f, TickPitch(payTicks++));
    lastTick = world().time();
  }
  PlayerMove* pm = PlayerMove::playerMove;
  const bool whole = M_Coin::Coin() >= payCount && needMoney >= payCount;
  UI_Feedback::Paid(whole ? payCount : 1, *pad);
  if (whole) {
    M_Coin::GetCoin(-payCount);
    for (int i = 0; i < payCount; ++i) {
      --needMoney;
      if (pm) pm->OnLoseMoney();
      GetCoin();
    }
  } else {
    --needMoney;
    M_Coin::GetCoin(-1);
    if (pm) pm->OnLoseMoney();
    GetCoin();
  }
  ShowNeedMoney();
}

// ---------------------------------------------------------------------------------------------
// Level data and its checks

namespace {

// The zone's level instance or file root object. A level in play hangs under the scene root; a
// file built for checking has its roots on their own.
const engine::GameObject& rootOf(const engine::GameObject& o) {
  const engine::World& world = o.world();
  const engine::GameObject* sceneRoot = world.rootCount() > 0 ? world.root(0)->parent() : nullptr;
  const engine::GameObject* r = &o;
  while (r->parent() && r->parent() != sceneRoot) r = r->parent();
  return *r;
}

void collectZones(const engine::GameObject& o, std::vector<const NewTrigger*>& out) {
  if (auto* z = o.getComponent<NewTrigger>()) out.push_back(z);
  for (std::size_t i = 0; i < o.childCount(); ++i) collectZones(*o.child(i), out);
}

// Plays the zone graph through as a player would, paying every zone that becomes payable, and
// returns the zones paid (or opened for nothing) along the way.
std::set<const NewTrigger*> reachableZones(const std::vector<const NewTrigger*>& zones) {
  std::set<const NewTrigger*> open;    // unlocked
  std::set<const NewTrigger*> saved;   // unlocked with a saved cost of 0: what IsUnlock sees
  std::set<const engine::GameObject*> switchedOn;
  auto isOn = [&](const engine::GameObject* o) {
    for (; o && o->parent(); o = o->parent())
      if (!o->activeSelf() && !switchedOn.count(o)) return false;
    return true;
  };
  auto unlock = [&](const NewTrigger* z, bool paid) {
    open.insert(z);
    if (paid || z->needMaxNum <= 0) saved.insert(z);
    for (const auto& n : z->nextUnlock)
      if (n) switchedOn.insert(&n->gameObject());
    if (const engine::GameObject* built = z->gameObject().child(1)) {
      switchedOn.insert(built);
      forEachWoken(*built, [&](const engine::GameObject& site) { switchedOn.insert(&site); });
    }
  };
  for (bool changed = true; changed;) {
    changed = false;
    for (const NewTrigger* z : zones) {
      if (open.count(z) || !isOn(&z->gameObject())) continue;
      const engine::GameObject* pad = z->gameObject().child(0);
      bool ready;
      if (z->topNeed.empty()) {
        ready = pad && pad->activeSelf();
      } else {
        ready = std::all_of(z->topNeed.begin(), z->topNeed.end(),
                            [&](const engine::Ref<NewTrigger>& t) { return t && saved.count(t.get()); });
      }
      if (!ready) continue;
      const bool free = z->buildType == BuildType::manager || z->buildType == BuildType::hr;
      unlock(z, !free || z->topNeed.empty());
      changed = true;
    }
  }
  return open;
}

// The sites a zone's built object wakes, in the order it wakes them, repeats included.
std::vector<const engine::GameObject*> wokenBy(const NewTrigger& z) {
  std::vector<const engine::GameObject*> out;
  if (const engine::GameObject* built = z.gameObject().child(1))
    forEachWoken(*built, [&](const engine::GameObject& site) { out.push_back(&site); });
  return out;
}

void checkZone(const NewTrigger& z, engine::LayoutCheck& out) {
  const engine::GameObject& o = z.gameObject();
  const engine::GameObject* pad = o.child(0);
  if (!pad) {
    out.problem("", "child 0 must be the pay pad; the zone has no children");
  } else if (!pad->child(3) || !pad->child(3)->getComponent<engine::Image>()) {
    out.problem("", "child 3 of the pay pad \"" + pad->name() + "\" must carry the fill Image");
  }
  if (!o.child(1)) out.problem("", "child 1 must be the built object");
  if (z.needMaxNum <= 0 && z.buildType != BuildType::manager && z.buildType != BuildType::hr)
    out.problem("needMaxNum", "a zone that is paid for must cost more than 0, got " + std::to_string(z.needMaxNum));

  std::vector<const NewTrigger*> zones;
  collectZones(rootOf(o), zones);
  // Each site is woken by one built object, once: woken twice, it pops in twice.
  const std::vector<const engine::GameObject*> mine = wokenBy(z);
  for (std::size_t i = 0; i < mine.size(); ++i)
    if (std::find(mine.begin(), mine.begin() + static_cast<std::ptrdiff_t>(i), mine[i]) != mine.begin() + static_cast<std::ptrdiff_t>(i))
      out.problem("", "the built object wakes \"" + mine[i]->path() + "\" more than once (two AwakeAnother name it)");
  for (const NewTrigger* other : zones) {
    if (other == &z) continue;
    for (const engine::GameObject* site : wokenBy(*other))
      if (std::find(mine.begin(), mine.end(), site) != mine.end())
        out.problem("", "\"" + site->path() + "\" is woken by this zone's built object and by " + other->gameObject().path() + "'s");
    if (other->buildType == z.buildType && other->typeNum == z.typeNum)
      out.problem("typeNum", "shares its save key \"" + z.SaveKey() + "\" with " + other->gameObject().path());
    const bool free = z.buildType == BuildType::manager || z.buildType == BuildType::hr;
    if (free && z.needMaxNum > 0) {
      for (const auto& t : other->topNeed) {
        if (t.get() == &z)
          out.problem("needMaxNum", "a " + std::string(BuildTypeName(z.buildType)) +
                                        " zone opens without payment, so with a cost of " +
                                        std::to_string(z.needMaxNum) + " it never counts as paid for " +
                                        other->gameObject().path() + ", which needs it");
      }
    }
  }
  if (z.buildType == BuildType::addPlane) {
    const engine::GameObject* gp = o.parent() ? o.parent()->parent() : nullptr;
    if (!gp || !gp->getComponent<AirportControl>()) {
      out.problem("", "an addPlane zone's grandparent must carry the wing's AirportControl");
    } else {
      // Every addPlane zone of the wing brings one more plane into service: the wing's planes
      // (its child 0) and stand slots (child 1) must have room for them all. The wing's first
      // addPlane zone says so, once.
      std::vector<const NewTrigger*> adds;
      for (std::size_t i = 0; i < gp->childCount(); ++i)
        for (std::size_t j = 0; j < gp->child(i)->childCount(); ++j)
          if (const auto* a = gp->child(i)->child(j)->getComponent<NewTrigger>(); a && a->buildType == BuildType::addPlane)
            adds.push_back(a);
      const std::size_t needed = 1 + adds.size();
      auto count = [&](std::size_t i) { return gp->child(i) ? gp->child(i)->childCount() : 0; };
      if (!adds.empty() && adds.front() == &z) {
        if (count(0) < needed)
          out.problem("", "the wing has " + std::to_string(adds.size()) + " addPlane zones: its child 0 needs " +
                              std::to_string(needed) + " planes, it holds " + std::to_string(count(0)));
        if (count(1) < needed)
          out.problem("", "the wing has " + std::to_string(adds.size()) + " addPlane zones: its child 1 needs " +
                              std::to_string(needed) + " stand slots, it holds " + std::to_string(count(1)));
      }
    }
  }
  if (!reachableZones(zones).count(&z))
    out.problem("topNeed", "can never be paid: no chain of zones from one that starts payable leads here");
}

}  // namespace

void NewTrigger::Register(engine::ComponentRegistry& r) {
  r.add<NewTrigger>("NewTrigger")
      .field("topNeed", &NewTrigger::topNeed)
      .field("nextUnlock", &NewTrigger::nextUnlock)
      .enumField("buildType", &NewTrigger::buildType, BuildTypeNames())
      .field("typeNum", &NewTrigger::typeNum)
      .field("needMaxNum", &NewTrigger::needMaxNum)
      .field("numText", &NewTrigger::numText)
      .check(checkZone);
}

}  // namespace game

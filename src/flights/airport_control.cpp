/*
 * Runs a wing's flights as a cycle driven by timers and by the player. GetCus counts passengers in
 * until the flight is full, CheckOil then polls until the front plane has fuel and people, and
 * WaitFly(false) holds it for the player. PlayerInForward releases it through WaitFly(true) and
 * FlyOne, and Return puts it at the back of the queue. The front of airports is the plane being
 * loaded, and index i there belongs on stand waitPos[i]. Each take-off drops money on the pile,
 * whose size is saved so that it can be rebuilt.
 */
#include "flights/airport_control.h"

#include <algorithm>
#include <string>

#include "audio/sound_names.h"
#include "core/game_context.h"
#include "core/level_up_manager.h"
#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "flights/airport.h"
#include "passengers/ai_cus_ins.h"
#include "passengers/only_money_get.h"
#include "platform/object_tweens.h"
#include "platform/world.h"
#include "player/player_move.h"

namespace game {

namespace {

Airport* planeOf(const engine::Ref<engine::GameObject>& plane) {
  return plane ? plane->getComponent<Airport>() : nullptr;
}

}  // namespace

AirportControl::AirportControl() {
  // invoke finds these by name, so each string must match the one used in the invoke calls below.
  bindAction("CheckOil", [this] { CheckOil(); });
  bindAction("WaitMove", [this] { WaitMove(); });
  bindAction("ShowBz", [this] { ShowBz(); });
  bindAction("WaitOil", [this] { WaitOil(); });
}

// Keyed by class, so two wings with the same classNum would share one saved count.
std::string AirportControl::MoneyKey() const { return "PlaneMoney" + std::to_string(classNum); }

Airport* AirportControl::FirstPlane() const { return airports.empty() ? nullptr : planeOf(airports.front()); }

void AirportControl::onCreate() {
  // Must come before the saved pile is restored: without the prefab InsMoney creates nothing, and
  // the next frame would save the empty pile over the old count.
  if (M_Main::main && M_Main::main->prefeb) moneyPF = M_Main::main->prefeb->coinPF;
  // The pile is the wing's child, so it never outlives the control it saves through.
  if (auto* pickup = MoneyPile() ? MoneyPile()->getComponent<OnlyMoneyGet>() : nullptr)
    pickup->saveWingPile = [this] { SaveMoney(); };
  engine::GameObject& wing = gameObject();
  engine::GameObject* planes = wing.child(0);
  engine::GameObject* slots = wing.child(1);
  // Every stand's position is recorded now, including those without a plane yet, so AddPlane can
  // use it even if the slot object has moved since.
  if (slots)
    for (std::size_t i = 0; i < slots->childCount(); ++i) slotHome.push_back(slots->child(i)->position());
  for (int i = 0; i < airportsCount; ++i) {
    engine::GameObject* plane = planes ? planes->child(static_cast<std::size_t>(i)) : nullptr;
    engine::GameObject* slot = slots ? slots->child(static_cast<std::size_t>(i)) : nullptr;
    // Stopping at the first missing pair keeps airports and waitPos equally long, so their indices
    // match.
    if (!plane || !slot) break;
    airports.emplace_back(plane);
    waitPos.push_back(slot->position());
    plane->setPosition(slot->position());
  }
  if (engine::GameObject* route = wing.child(2))
    for (std::size_t i = 0; i < route->childCount(); ++i) path.push_back(route->child(i)->position());

  // The pieces a payout left on the pile before the last quit fall onto it again.
  const int saved = SavedPileCount(MoneyKey());
  // Set before InsMoney, which ends in SaveMoney: with 7 saved and 7 pieces restored to an empty
  // pile the counts agree and nothing is written.
  savedMoney = saved;
  if (saved > 0 && MoneyPile()) InsMoney(*MoneyPile(), saved);

  CallPassengers();
}

void AirportControl::onFrame() { SaveMoney(); }

void AirportControl::SaveMoney() {
  engine::GameObject* pile = MoneyPile();
  const OnlyMoneyGet* pickup = pile ? pile->getComponent<OnlyMoneyGet>() : nullptr;
  // Pieces already flying to the player still count: 7 on the pile and 3 in flight save as 10.
  const int n = (pile ? static_cast<int>(pile->childCount()) : 0) + (pickup ? pickup->PiecesInFlight() : 0);
  // This runs every frame, so prefs are written only when the count changes.
  if (n == savedMoney) return;
  savedMoney = n;
  world().prefs().setInt(MoneyKey(), n);
}

void AirportControl::CallPassengers() {
  if (insCus) insCus->ComeCus(flyNum);
}

void AirportControl::AddPlane() {
  engine::GameObject* planes = gameObject().child(0);
  engine::GameObject* slots = gameObject().child(1);
  // The current count is also the index of the next plane: with 2 in use, child 2 is the third. It
  // goes up only once both plane and stand are found.
  const auto n = static_cast<std::size_t>(airportsCount);
  engine::GameObject* plane = planes ? planes->child(n) : nullptr;
  engine::GameObject* slot = slots ? slots->child(n) : nullptr;
  if (!plane || !slot) {
    world().log().write(gameObject().path() + ": AirportControl: no plane " + std::to_string(n) +
                        " and stand slot to add; the wing keeps " + std::to_string(airportsCount));
    return;
  }
  ++airportsCount;
  plane->setActive(true);
  airports.emplace_back(plane);
  waitPos.push_back(n < slotHome.size() ? slotHome[n] : slot->position());
  plane->setPosition(waitPos.back());
}

bool AirportControl::IsWaitCus() const {
  const engine::GameObject* parent = gameObject().parent();
  return gameObject().activeSelf() && parent && parent->activeSelf() && !airports.empty() && isWaitCus;
}

void AirportControl::GetCus() {
  ++cusNum;
  // Uses the count before the reset below, so the last passenger of a flight of 10 is shown as 10
  // and not 0.
  if (Airport* first = FirstPlane()) first->RefreshCusUI(cusNum);
  if (cusNum >= flyNum) {
    // Boarding closes before the fuel check, so the next flight's passengers can't join this one.
    isWaitCus = false;
    cusNum = 0;
    CheckOil();
  }
}

void AirportControl::CheckOil() {
  Airport* first = FirstPlane();
  if (first && first->CanFly(flyNum)) {
    WaitFly(false);
    return;
  }
  // Boarding is closed by now, so this flag is what lets AddOilForFirst keep taking barrels. The
  // check repeats every 0.2 s, also while no plane is at the front.
  isWaitOil = true;
  invoke("CheckOil", 0.2f);
}

// Called twice per flight: with false when the plane is ready, which arms PlayerInForward and
// turns the guide to the send point, and with true to send it off.
void AirportControl::WaitFly(bool _isWait) {
  Target* guide = PlayerMove::playerMove ? PlayerMove::playerMove->target.get() : nullptr;
  if (!_isWait) {
    isWait = true;
    if (guide) guide->ChangeTarget(SendPoint(), true, true);
    return;
  }
  // Fuel and seats are charged to the front plane, the same one FlyOne takes, as it stays in the
  // queue for 2 s more.
  if (Airport* first = FirstPlane()) first->FlyCost();
  FlyOne();
  isWaitOil = false;
  isWait = false;
  if (guide) guide->ChangeTarget(SendPoint(), false, true);
}

void AirportControl::PlayerInForward(glm::vec3 pos) {
  // WaitFly(true) clears isWait, so a second entry can't send the same plane twice.
  if (!isWait) return;
  if (PlayerMove::playerMove && !airports.empty() && airports.front())
    PlayerMove::playerMove->LetPlaneFly(pos, airports.front()->position());
  WaitFly(true);
  if (bz) bz->setActive(false);
  invoke("ShowBz", 1.5f);
}

void AirportControl::ShowBz() {
  if (bz) bz->setActive(true);
}

// From the send-off: the plane squashes in z for 1.7 s and springs back over 0.4 s; at 2 s it
// takes off, pays 10 pieces and leaves the queue; at 4 s the others move up; at 7 s boarding opens
// for the next flight. The callbacks hold Refs and test them, since the plane or the wing may be
// gone by then.
void AirportControl::FlyOne() {
  if (airports.empty() || !airports.front()) return;
  engine::Ref<engine::GameObject> flying = airports.front();
  engine::GameObject& plane = *flying;
  const glm::vec3 scale = plane.localScale();
  engine::tweenScale(plane, scale - glm::vec3(0.0f, 0.0f, 0.3f), 1.7f).onComplete([flying, scale] {
    if (flying) engine::tweenScale(*flying, scale, 0.4f);
  });
  engine::Ref<AirportControl> self(this);
  world().tweens().timer(2.0f, gameObject().lifeRef()).onComplete([self, flying] {
    if (!self || !flying) return;
    if (engine::GameObject* effect = flying->child(2)) effect->setActive(true);
    self->world().audio().playAt(audio::sound::kPlaneTakeoff, flying->position());
    // BackTime is read at take-off, so a speed upgrade bought in mid-flight counts from the next
    // flight.
    engine::tweenPath(*flying, self->path, self->BackTime(), engine::PathType::Linear)
        .setEase(engine::Ease::Linear)
        .onComplete([self, flying] {
          if (self) self->Return(flying);
        });
    self->InsMoney(*flying, 10);
    auto& q = self->airports;
    // Removed by identity rather than by position, so the right plane leaves whatever the queue's
    // order is by then.
    if (auto it = std::find(q.begin(), q.end(), flying); it != q.end()) q.erase(it);
    self->invoke("WaitMove", 2.0f);
    self->world().tweens().timer(5.0f, self->gameObject().lifeRef()).onComplete([self] {
      if (!self) return;
      // With no plane left on the stands, the call for passengers is put off until Return brings
      // one back. A plane that is back within these 5 s makes the queue non-empty, and the call
      // goes out here.
      if (self->airports.empty()) self->delayInsCus = true;
      else self->CallPassengers();
      self->isWaitCus = true;
    });
  });
}

void AirportControl::Return(engine::Ref<engine::GameObject> plane) {
  if (!plane) return;
  world().audio().playAt(audio::sound::kPlaneLanding, plane->position());
  if (engine::GameObject* effect = plane->child(2)) {
    effect->setActive(false);
    // The landing effect is a child of the effect just switched off, so a copy plays in its place
    // for 2 s.
    if (engine::GameObject* landing = effect->child(1)) {
      engine::GameObject& puff = world().clone(*landing, landing->position(), landing->rotation());
      world().destroy(puff, 2.0f);
    }
  }
  if (Airport* a = planeOf(plane)) a->RefreshCusUIImmediately(0);
  airports.push_back(plane);
  // A queue of one means this plane is at the front at once, while still rolling to its stand.
  // Barrels are refused for the first 2 s of that 3 s move.
  if (airports.size() == 1) {
    oilNotAdd = true;
    invoke("WaitOil", 2.0f);
  }
  WaitMove();
  if (delayInsCus) {
    CallPassengers();
    delayInsCus = false;
  }
}

void AirportControl::WaitOil() { oilNotAdd = false; }

// Sends each queued plane to the stand of its index. Once the front has left, the plane on stand 1
// is index 0 and rolls to stand 0; a returning one takes the first stand after the queue.
void AirportControl::WaitMove() {
  for (std::size_t i = 0; i < airports.size() && i < waitPos.size(); ++i)
    if (engine::GameObject* plane = airports[i].get())
      engine::tweenPosition(*plane, waitPos[i], 3.0f).setEase(engine::Ease::Linear);
}

void AirportControl::InsMoney(const engine::GameObject& tarTrans, int times) {
  engine::GameObject* pile = MoneyPile();
  engine::GameObject* slots = gameObject().child(4);
  if (!moneyPF || !pile || !slots || slots->childCount() == 0) return;
  for (int i = 0; i < times; ++i) {
    engine::GameObject& piece = world().clone(*moneyPF, pile);
    // The new piece is already a child, hence the minus one. With 6 slots and an empty pile, 10
    // pieces fill slots 0 to 5 and then 0 to 3 again.
    engine::GameObject& slot = *slots->child((pile->childCount() - 1) % slots->childCount());
    piece.setPosition(tarTrans.position() + glm::vec3(0.0f, 3.0f, 0.0f));
    piece.setRotation(slot.rotation());
    glm::vec3 euler = piece.localEulerAngles();
    euler.y += static_cast<float>(world().random().range(-8, 8));
    piece.setLocalEulerAngles(euler);
    engine::tweenPosition(piece, slot.position(), 1.0f);
  }
  // Saves at once, so a payout survives even if no further frame runs.
  SaveMoney();
}

bool AirportControl::AddOilForFirst(engine::GameObject* oil) {
  const engine::GameObject* parent = gameObject().parent();
  if (!oil || !gameObject().activeSelf() || !parent || !parent->activeSelf()) return false;
  // Barrels are taken while boarding or waiting for fuel. From the send-off until boarding reopens
  // both flags are down, so the departing plane gets none.
  if (!(isWaitCus || isWaitOil) || airports.empty() || oilNotAdd) return false;
  Airport* first = FirstPlane();
  if (!first) return false;
  std::vector<glm::vec3> route;
  // An unset point becomes the world origin, which keeps the number of points. The first is then
  // replaced by the barrel's own position, so the flight starts where the barrel is.
  for (const auto& t : addOilTrans) route.push_back(t ? t->position() : glm::vec3(0.0f));
  if (route.empty()) route.emplace_back();
  route[0] = oil->position();
  // False also when the tank is full; the barrel is then untouched and stays with the caller.
  return first->AddOri(oil, route);
}

float AirportControl::BackTime() const {
  return BackTimeAt(LevelUpManager::Level(LevelUpName::planeSpeed, classNum));
}

void AirportControl::Register(engine::ComponentRegistry& r) {
  r.add<AirportControl>("AirportControl")
      .field("classNum", &AirportControl::classNum)
      .field("insCus", &AirportControl::insCus)
      .field("bz", &AirportControl::bz)
      .field("addOilTrans", &AirportControl::addOilTrans)
      .check(CheckLayout);
}

void AirportControl::CheckLayout(const AirportControl& c, engine::LayoutCheck& out) {
  const engine::GameObject& wing = c.gameObject();
  // A missing child counts as 0, so the checks below can report it without reaching through a
  // null.
  auto count = [&](std::size_t i) { return wing.child(i) ? wing.child(i)->childCount() : 0; };
  const std::size_t planes = count(0);
  if (planes == 0) {
    out.problem("", "child 0 (the plane container) must hold at least one plane");
  } else {
    for (std::size_t i = 0; i < planes; ++i)
      if (!wing.child(0)->child(i)->getComponent<Airport>())
        out.problem("", "plane " + std::to_string(i) + " (child 0/" + std::to_string(i) + ") has no Airport");
    if (!wing.child(0)->child(0)->activeSelf()) out.problem("", "plane 0 must be switched on");
  }
  // A wing's addPlane zones ask for a plane and a stand slot each (their own check).
  const std::size_t needed = planes;
  if (count(1) < needed)
    out.problem("", "child 1 holds " + std::to_string(count(1)) + " stand slots for " + std::to_string(needed) +
                        " planes");
  if (count(2) == 0) out.problem("", "child 2 (the flight route) must hold at least one point");
  if (!wing.child(3)) out.problem("", "child 3 must be the money pile");
  else if (const auto* pickup = wing.child(3)->getComponent<OnlyMoneyGet>(); !pickup)
    out.problem("", "the money pile (child 3) needs an OnlyMoneyGet to collect it");
  else if (pickup->classNum != c.classNum)
    out.problem("classNum", "is " + std::to_string(c.classNum) + " but the money pile's OnlyMoneyGet has " +
                                std::to_string(pickup->classNum));
  // Without a bus stop CallPassengers does nothing, so no flight would ever fill.
  if (!c.insCus) out.problem("insCus", "must be set: the wing's bus stop");
  else if (c.insCus->classNum != c.classNum)
    out.problem("insCus", "is the bus stop of class " + std::to_string(c.insCus->classNum) + ", the wing is class " +
                              std::to_string(c.classNum));
  // InsMoney gives up when there are no slots, and the wing would then pay nothing.
  if (count(4) == 0) out.problem("", "child 4 must hold at least one money slot");
  if (!wing.child(7)) out.problem("", "child 7 must be the send point");
  const engine::GameObject* park = wing.child(8);
  const std::size_t largestStack = 2 + LevelUpManager::MaxLevel;
  if (!park || !park->child(0) || !park->child(1) || park->child(1)->childCount() < largestStack)
    out.problem("", "child 8 must be the barrel park: parked barrels (child 0) and at least " +
                        std::to_string(largestStack) + " park slots (child 1)");
  if (!c.bz) out.problem("bz", "must be set");
  // AddOilForFirst overwrites point 0 with the barrel's position, so a second point is needed to
  // give it somewhere to go.
  if (c.addOilTrans.size() < 2) out.problem("addOilTrans", "needs the barrel's start and at least one more point");
}

}  // namespace game

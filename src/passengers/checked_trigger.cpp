/*
 * Turns time spent at the counter into checked-in passengers and money. The trigger callbacks set
 * playerIn and AIArrive sets ai; onFrame reads both, adds to interval while a passenger waits and
 * the plane boards, and calls CheckIn past the threshold. A money piece is first a running timer
 * counted in moneyOnTheWay, then a child of the pile, then a flight held by OnlyMoneyGet.
 * DataChange saves the sum of the three, so each handover must leave a piece in exactly one of
 * them.
 */
#include "passengers/checked_trigger.h"

#include <algorithm>
#include <cmath>

#include "audio/sound_names.h"
#include "core/game_context.h"
#include "core/level_up_manager.h"
#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "logistics/item_control.h"
#include "logistics/player_hand.h"
#include "passengers/ai_checked.h"
#include "passengers/ai_cus.h"
#include "passengers/check_light.h"
#include "passengers/only_money_get.h"
#include "passengers/wait_checked.h"
#include "platform/engine.h"
#include "player/player_move.h"

namespace game {

namespace {

// Both trigger callbacks compare names with this, so other objects crossing the zone change
// nothing.
constexpr const char* kPlayerRoot = "PlayerRoot";

// Passes a null parent on as null, so lookups can be nested without a test at each level.
engine::GameObject* childAt(const engine::GameObject* o, std::size_t index) {
  return o ? o->child(index) : nullptr;
}

}  // namespace

// The pole's angle is taken before anything turns it and serves as the closed position from then
// on. Saved pieces come back through InsMoney: with 12 saved, moneyOnTheWay is 12 at once, and
// when the first lands DataChange again stores 1 + 11 = 12.
void CheckedTrigger::onCreate() {
  if (pole) poleOrilocalEulerAngles = pole->localEulerAngles();
  if (M_Main::main && M_Main::main->prefeb) moneyPF = M_Main::main->prefeb->coinPF;
  const int saved = SavedPileCount(MoneyKey());
  for (int i = 0; i < saved; ++i) InsMoney(gameObject());
}

void CheckedTrigger::onFirstFrame() { waitChecked = WaitChecked::instance.get(); }

float CheckedTrigger::Threshold() const {
  // A damaged store could hold any level; outside 0..3 the threshold would reach 0 (a check-in
  // every frame) or below.
  const int stored = World().prefs().getInt(LevelUpManager::Key(LevelUpName::checker, classNum));
  // Level 0 gives 1.0 s of work and level 3 gives 0.7 s; an unclamped 10 would give 0.
  return ThresholdAt(std::clamp(stored, 0, LevelUpManager::MaxLevel));
}

// Also false without an airport, which is why CheckIn can use the pointer untested.
bool CheckedTrigger::Boards() const { return airport && airport->IsWaitCus(); }

void CheckedTrigger::onFrame() {
  PlayerMove* player = PlayerMove::playerMove;
  OpenPole(ai || playerIn);
  // Repeats each frame until the clerk has reported through AIArrive; a level bought during play
  // therefore takes effect without any signal.
  if (!ai && LevelUpManager::Level(LevelUpName::checker, classNum) >= 1) {
    if (engine::GameObject* holder = gameObject().child(3)) holder->setActive(true);
  }
  AICus* waiting = waitChecked ? waitChecked->Waiting(classNum) : nullptr;
  if (playerIn && player && !waiting && !Boards()) {
    player->CloseProgressBar();
    player->CutFalse();
  }
  if (waiting) {
    // With nobody working, the progress is lost: a player who leaves at 0.6 s starts again from 0.
    // The bar needs no closing here, as onTriggerLeave has done it.
    if (!ai && !playerIn) {
      interval = 0.0f;
      return;
    }
    if (Boards()) {
      const int level = LevelUpManager::Level(LevelUpName::checker, classNum);
      const float dt = world().deltaTime();
      // Clerk and player add up. At level 1 the clerk alone adds 1/3 a second and needs 2.7 s for
      // the 0.9 threshold; with the player it is 4/3 a second, about 0.68 s.
      interval += dt * (ai ? ClerkRateAt(level) : 0.0f) + dt * (playerIn ? 1.0f : 0.0f);
      const float threshold = Threshold();
      // Drawn before the threshold test, so the last frame can pass a value slightly above 1.
      if (playerIn && player) player->OpenAndChangeCheckProgressBar(interval / threshold);
      if (ai) ai->OpenAndChangeCheckProgressBar(interval / threshold);
      if (playerIn && player) player->CheckAnm();
      if (interval > threshold) CheckIn(*waiting);
      return;
    }
  }
  // Reached when nobody waits or the plane isn't boarding; progress on a passenger is dropped if
  // boarding stops midway.
  if (playerIn && player) player->CloseProgressBar();
  interval = 0.0f;
}

// Call only while Boards() holds, since airport is used without a test. Time beyond the threshold
// isn't carried over to the next passenger.
void CheckedTrigger::CheckIn(AICus& cus) {
  if (checkLight) checkLight->PeopleComing();
  world().audio().playAt(audio::sound::kCheckinDone, gameObject().position(), 0.7f);
  airport->GetCus();
  interval = 0.0f;
  engine::GameObject* trip = gameObject().child(6);
  std::array<glm::vec3, 3> path{};
  if (engine::GameObject* a = childAt(trip, 0)) path[1] = a->position();
  if (engine::GameObject* b = childAt(trip, 1)) path[2] = b->position();
  if (cusTar) cus.Checked(*cusTar, path);
  // The passenger is only remembered here. Its position is read when the piece appears 1.5 s
  // later, so the money starts from wherever it has walked to.
  InsMoney(cus.gameObject());
  // Without this, onFrame would check the same passenger in again. Checked has already set its
  // posNum to -1, so it can't take the slot back.
  if (waitChecked) waitChecked->SetWaiting(classNum, nullptr);
}

void CheckedTrigger::InsMoney(engine::GameObject& cusTrans) {
  // Counted before the timer starts, so a save during the wait includes the piece.
  ++moneyOnTheWay;
  engine::Ref<CheckedTrigger> self(this);
  engine::Ref<engine::GameObject> from(cusTrans);
  world().tweens().timer(1.5f, gameObject().lifeRef()).onComplete([self, from] {
    if (!self) return;
    // Must come before LandMoney, whose DataChange would otherwise count the piece both as waiting
    // and as lying on the pile.
    --self->moneyOnTheWay;
    // The passenger may be gone by now (a replaced level): the piece then comes from the counter.
    self->LandMoney(from ? *from : self->gameObject());
  });
}

void CheckedTrigger::LandMoney(engine::GameObject& cusTrans) {
  engine::GameObject* pile = gameObject().child(0);
  engine::GameObject* slots = gameObject().child(1);
  if (!pile || !slots || slots->childCount() == 0 || !moneyPF) return;
  engine::GameObject& piece = world().clone(*moneyPF, pile);
  // The clone is already a child, so n includes it and n - 1 is its index. With 10 slots, the 23rd
  // piece has index 22: slot 2, two layers up. OnlyMoneyGet takes the last child first, which
  // keeps the lower places filled.
  const std::size_t n = pile->childCount();
  const std::size_t round = (n - 1) / slots->childCount();
  const engine::GameObject& slot = *slots->child((n - 1) % slots->childCount());
  // Each full round of the slots lies one piece higher, so the pile shows how much is there.
  const glm::vec3 to = slot.position() + glm::vec3(0.0f, piece.lossyScale().y * static_cast<float>(round), 0.0f);
  const glm::vec3 at = cusTrans.position() + glm::vec3(0.0f, 1.0f, 0.0f);
  piece.setPosition(at);
  // The slot's rotation comes first, then a random turn of up to 8 degrees either way, so the
  // stack looks loosely laid.
  piece.setRotation(slot.rotation());
  piece.setLocalEulerAngles(piece.localEulerAngles() +
                            glm::vec3(0.0f, static_cast<float>(world().random().range(-8, 8)), 0.0f));
  engine::tweenPath(piece, {at, (at + to) / 2.0f + glm::vec3(0.0f, 1.0f, 0.0f), to}, 0.5f);
  DataChange();
}

// Pieces flying to the player are no longer children of the pile, hence the separate count: 5
// lying, 2 waiting and 1 flying are stored as 8.
void CheckedTrigger::DataChange() {
  engine::GameObject* pile = gameObject().child(0);
  if (!pile) return;
  const OnlyMoneyGet* pickup = pile->getComponent<OnlyMoneyGet>();
  const int flying = pickup ? pickup->PiecesInFlight() : 0;
  world().prefs().setInt(MoneyKey(), static_cast<int>(pile->childCount()) + moneyOnTheWay + flying);
}

void CheckedTrigger::onSuspend() {
  // Before creation the saved pieces haven't been ordered back yet, and a save would overwrite
  // their number with a lower one.
  if (created()) DataChange();
}

// Called every frame, so it starts a tween only on a change. Both end angles derive from the
// stored closed angle, not the current one; reversing in mid-swing therefore causes no drift.
void CheckedTrigger::OpenPole(bool open) {
  if (!pole || open == poleIsOpen) return;
  const glm::vec3 to = open ? poleOrilocalEulerAngles - glm::vec3(0.0f, 0.0f, 90.0f) : poleOrilocalEulerAngles;
  engine::tweenLocalRotation(*pole, to, 0.5f);
  poleIsOpen = open;
}

// Until ai is set, the clerk adds no progress. Once it is, the pole stays open without the player
// too.
void CheckedTrigger::AIArrive(AIChecked* aIChecked) { ai = aIChecked; }

void CheckedTrigger::onTriggerEnter(engine::Collider& other) {
  engine::GameObject& player = other.gameObject();
  if (player.name() != kPlayerRoot) return;
  if (bigTrans) engine::tweenScale(*bigTrans, glm::vec3(1.2f), 0.3f);
  playerIn = true;
  ParkBarrels(player);
}

void CheckedTrigger::onTriggerLeave(engine::Collider& other) {
  engine::GameObject& player = other.gameObject();
  if (player.name() != kPlayerRoot) return;
  if (bigTrans) engine::tweenScale(*bigTrans, glm::vec3(1.0f), 0.3f);
  // onFrame touches the player's bar only while playerIn is true, so it has to be closed here.
  if (PlayerMove::playerMove) PlayerMove::playerMove->CloseProgressBar();
  playerIn = false;
  if (PlayerMove::playerMove) PlayerMove::playerMove->CutFalse();
  ReturnBarrels(player);
}

void CheckedTrigger::ParkBarrels(engine::GameObject& player) {
  engine::GameObject* park = gameObject().child(5);
  engine::GameObject* held = childAt(park, 0);
  engine::GameObject* spots = childAt(park, 1);
  if (!held) return;
  for (int i = 0; i < BarrelMoves; ++i) {
    PlayerHand* hand = PlayerHand::OfPlayer(player);
    if (!hand || !hand->CanPut()) break;
    engine::GameObject* barrel = hand->PutItem(ItemType::oil);
    if (!barrel) break;  // nothing of the kind left on the stack
    barrel->setParent(held, true);
    // Counted after the barrel has joined, so the third one gets position 2. Barrels left from an
    // earlier visit count too and keep their places.
    const std::size_t k = held->childCount();
    auto* item = barrel->getComponent<ItemControl>();
    if (engine::GameObject* spot = childAt(spots, k - 1); spot && item) item->ChangePos(spot->position(), 0.3f, false, true);
  }
}

void CheckedTrigger::ReturnBarrels(engine::GameObject& player) {
  engine::GameObject* held = childAt(gameObject().child(5), 0);
  for (int i = 0; i < BarrelMoves; ++i) {
    PlayerHand* hand = PlayerHand::OfPlayer(player);
    // Stops once the hand can take no more; the remaining barrels stay parked until a later visit.
    if (!hand || !hand->CanGet() || !held || held->childCount() == 0) break;
    hand->GetItem(held->child(0));
  }
}

void CheckedTrigger::Register(engine::ComponentRegistry& r) {
  r.add<CheckedTrigger>("CheckedTrigger")
      .field("classNum", &CheckedTrigger::classNum)
      .field("aiPos", &CheckedTrigger::aiPos, engine::Required)
      .field("airport", &CheckedTrigger::airport, engine::Required)
      .field("checkLight", &CheckedTrigger::checkLight, engine::Required)
      .field("cusTar", &CheckedTrigger::cusTar, engine::Required)
      .field("pole", &CheckedTrigger::pole, engine::Required)
      .field("bigTrans", &CheckedTrigger::bigTrans, engine::Required)
      .check([](const CheckedTrigger& ct, engine::LayoutCheck& out) {
        const engine::GameObject& o = ct.gameObject();
        auto child = [&](std::size_t i) { return o.child(i); };
        if (ct.classNum < 0 || ct.classNum > 2) out.problem("classNum", "must be a class index 0, 1 or 2");
        if (ct.airport && ct.airport->ClassNum() != ct.classNum)
          out.problem("airport", "is the flight control of class " + std::to_string(ct.airport->ClassNum()) +
                                     ", the counter is class " + std::to_string(ct.classNum));
        // AICus::Checked walks on to this child; without it, passengers would vanish at the exit
        // point.
        if (ct.cusTar && ct.cusTar->childCount() == 0)
          out.problem("cusTar", "needs child 0, the checked passengers' final point");
        const engine::GameObject* pile = child(0);
        const auto* pickup = pile ? pile->getComponent<OnlyMoneyGet>() : nullptr;
        if (!pile) out.problem("", "needs child 0, the money pile");
        else if (!pickup) out.problem("", "the money pile (child 0) needs an OnlyMoneyGet to collect it");
        else if (pickup->classNum != ct.classNum)
          out.problem("classNum", "is " + std::to_string(ct.classNum) + " but the money pile's OnlyMoneyGet has " +
                                      std::to_string(pickup->classNum));
        if (!child(1) || child(1)->childCount() == 0) out.problem("", "needs child 1 with at least one money slot");
        const engine::GameObject* holder = child(3);
        // The holder must start switched off because onFrame switches it on as the act of hiring.
        if (!holder || holder->activeSelf() || holder->childCount() == 0 || !holder->child(0)->getComponent<AIChecked>())
          out.problem("", "needs child 3, the clerk holder: switched off, with the clerk (an AIChecked) as its child");
        const engine::GameObject* park = child(5);
        // The largest stack the carry upgrade allows, all set down at once.
        const std::size_t largest = 2 + LevelUpManager::MaxLevel;
        if (!park || park->childCount() < 2 || park->child(1)->childCount() < largest)
          out.problem("", "needs child 5, the barrel park: child 0 for the barrels, child 1 with at least " +
                              std::to_string(largest) + " barrel positions");
        if (!child(6) || child(6)->childCount() < 2)
          out.problem("", "needs child 6 with the two points of the bag's trip over the counter");
        bool zone = false;
        for (const auto& c : o.components())
          if (auto* col = dynamic_cast<const engine::Collider*>(c.get()); col && col->isTrigger) zone = true;
        if (!zone) out.problem("", "needs a trigger collider: the zone where the player works the counter");
      });
}

}  // namespace game

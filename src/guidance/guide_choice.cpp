/*
 * Sorts what the wings and pads offer into five classes, keeps the nearest place of each, and
 * returns the first class that has one. onCreate resolves each wing's parts once, Choose reads
 * their live state, and onFrame decides when to choose again and stores the result for Current. A
 * filled guide queue clears the stored pick, so readers see Kind::none until it empties.
 */
#include "guidance/guide_choice.h"

#include <limits>

#include "core/level_up_manager.h"
#include "core/m_coin.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "logistics/oir_trigger.h"
#include "logistics/player_hand.h"
#include "passengers/checked_trigger.h"
#include "platform/world.h"
#include "player/player_move.h"
#include "player/target.h"
#include "unlocking/new_trigger.h"
#include "upgrades/level_up_trigger.h"

namespace game {

// shopType carries a LevelUpType as an int; the cast turns it back.
int CheapestUpgrade(int shopType, int classNum) {
  return LevelUpManager::CheapestUpgrade(static_cast<LevelUpType>(shopType), classNum);
}

namespace {

// The nearest of the places offered, by the floor distance from the player.
struct Nearest {
  explicit Nearest(glm::vec3 at) : me(at) {}
  glm::vec3 me;
  GuideChoice::Pick best;
  float dist = std::numeric_limits<float>::max();
  void offer(GuideChoice::Kind kind, glm::vec3 at, int price = -1, const NewTrigger* zone = nullptr) {
    const float d = glm::distance(glm::vec2(at.x, at.z), glm::vec2(me.x, me.z));
    // The strict comparison lets the first place offered win a tie, so the order of wings and pads
    // settles equal distances.
    if (d < dist) {
      dist = d;
      // The Ref is built from a non-const object, hence the const_cast; nothing is changed through
      // it here.
      best = {kind, at, price, zone ? engine::Ref<NewTrigger>(*const_cast<NewTrigger*>(zone)) : engine::Ref<NewTrigger>()};
    }
  }
  bool found() const { return best.kind != GuideChoice::Kind::none; }
};

}  // namespace

bool GuideChoice::Queued() const {
  const Target* g = guide.get();
  return g && g->gameObject().activeInHierarchy() && !g->tars.empty();
}

GuideChoice::Pick GuideChoice::Choose() const {
  const PlayerMove* pm = PlayerMove::playerMove;
  if (!pm) return {};
  const glm::vec3 me = pm->gameObject().position();
  const PlayerHand* hand = PlayerHand::OfPlayer(pm->gameObject());
  const bool carrying = hand && hand->HandItemNum() > 0;
  const int coins = M_Coin::Coin();

  // One collector per class, so distance is compared only within a class: a money pile 20 units
  // away beats a pad 2 units away.
  Nearest money{me}, send{me}, work{me}, affordable{me}, pad{me};
  for (const WingParts& w : parts_) {
    if (!w.wing || !w.wing->activeInHierarchy()) continue;
    if (w.CounterOn())
      if (const engine::GameObject* pile = w.counter->gameObject().find("MoneyPile"); pile && pile->childCount() > 0)
        money.offer(Kind::money, StandPoint(*pile));
    const bool flying = w.planes && w.planes->gameObject().activeInHierarchy();
    if (flying) {
      if (const engine::GameObject* pile = w.planes->MoneyPile(); pile && pile->childCount() > 0)
        money.offer(Kind::money, StandPoint(*pile));
      // While the departure zone is still to be paid, the waiting plane is not offered as a send.
      if (w.planes->isWait && !(w.departure && w.departure->Payable()))
        if (const engine::GameObject* p = w.planes->SendPoint()) send.offer(Kind::send, p->position());
    }
    const int fuel = w.FuelCounted();
    // A negative count means there is no fuel figure to go by, so it is not taken for an empty
    // tank.
    if (w.FuelSiteOn() && !w.HasWorker() && fuel >= 0 && fuel < Airport::flyNeedOriNum) {
      // Full hands lead to where barrels are put down, empty hands to where they are fetched.
      const OirTrigger* s = carrying ? w.put.get() : w.get.get();
      work.offer(Kind::work, StandPoint(s->gameObject()));
    }
    if (w.CounterOn() && !w.HasClerk() && w.BoardingOpen() && w.Queued())
      work.offer(Kind::work, StandPoint(w.counter->gameObject()));
    for (const auto& shop : w.shops) {
      if (!shop || !shop->gameObject().activeInHierarchy()) continue;
      const int price = CheapestUpgrade(static_cast<int>(shop->type), shop->classNum);
      if (price >= 0 && price <= coins) affordable.offer(Kind::affordable, StandPoint(shop->gameObject()), price);
    }
  }
  for (const auto& ref : NewTrigger::check.Zones()) {
    const NewTrigger* z = ref.get();
    if (!z || !z->Payable()) continue;
    const glm::vec3 at = StandPoint(z->gameObject());
    // An affordable pad is offered to both classes. As affordable ranks higher, a result of
    // Kind::pad means that no payable pad is within the wallet's reach.
    if (z->needMoney <= coins) affordable.offer(Kind::affordable, at, z->needMoney, z);
    pad.offer(Kind::pad, at, z->needMoney, z);
  }
  for (const Nearest* n : {&money, &send, &work, &affordable, &pad})
    if (n->found()) return n->best;
  return {};
}

void GuideChoice::onCreate() {
  instance = this;
  for (const auto& w : wings)
    if (w) parts_.push_back(WingParts::Of(*w));
}

void GuideChoice::onDestroyed() {
  // Clears the pointer only if it is still this object, so another instance that has registered
  // since stays in place.
  if (instance == this) instance = nullptr;
}

void GuideChoice::onFrame() {
  if (Queued()) {
    pick_ = {};
    next_ = 0.0;
    return;
  }
  // At once when the queue empties or the place chosen went; then every half second.
  if (world().time() < next_ && pick_.kind != Kind::none) return;
  next_ = world().time() + kEvery;
  pick_ = Choose();
}

void GuideChoice::Register(engine::ComponentRegistry& r) {
  r.add<GuideChoice>("GuideChoice")
      .field("wings", &GuideChoice::wings)
      .field("guide", &GuideChoice::guide, engine::Required)
      .check([](const GuideChoice& c, engine::LayoutCheck& out) {
        for (const auto& w : c.wings) {
          if (!w) continue;
          for (const char* path : WingParts::kPaths)
            if (!w->find(path)) out.problem("wings", w->path() + " has no " + path);
        }
      });
}

}  // namespace game

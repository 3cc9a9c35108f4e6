#include "app/autoplay.h"

#include <algorithm>
#include <iterator>

#include "app/balance_report.h"
#include "core/level_up_manager.h"
#include "core/level_up_name.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/next_airport.h"
#include "flights/airport_control.h"
#include "flights/player_want_fly.h"
#include "logistics/oir_trigger.h"
#include "logistics/player_hand.h"
#include "passengers/checked_trigger.h"
#include "passengers/only_money_get.h"
#include "passengers/wait_checked.h"
#include "platform/navigation.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "player/floor_area.h"
#include "player/player_move.h"
#include "player/target.h"
#include "unlocking/new_trigger.h"
#include "upgrades/level_up_trigger.h"
#include "upgrades/level_up_ui.h"

namespace app {

namespace {

using game::NewTrigger;
using game::PlayerMove;

// Calls fn for every component in the subtree.
template <class F>
void eachComponent(engine::GameObject& o, F&& fn) {
  for (const auto& c : o.components()) fn(*c);
  for (std::size_t i = 0; i < o.childCount(); ++i) eachComponent(*o.child(i), fn);
}

// Calls fn(component, seen) for every entry of a list whose object still exists, dropping the others.
template <class L, class F>
void each(L& list, F&& fn) {
  std::erase_if(list, [](const auto& e) { return !e.ref; });
  for (auto& e : list) fn(*e.ref, e.seen);
}

glm::vec3 flat(glm::vec3 v) { return {v.x, 0.0f, v.z}; }

// Where to stand to be in an object's trigger: the centre of its trigger collider in the world,
// or the object itself when it has none.
glm::vec3 triggerCentre(const engine::GameObject& o) {
  for (const auto& c : o.components()) {
    if (!engine::isA<engine::Collider>(*c)) continue;
    if (const auto& col = static_cast<const engine::Collider&>(*c); col.isTrigger)
      return glm::vec3(o.worldMatrix() * glm::vec4(col.center, 1.0f));
  }
  return o.position();
}

PlayerMove* player() { return PlayerMove::playerMove; }

glm::vec3 playerAt() { return player() ? flat(player()->gameObject().position()) : glm::vec3(0.0f); }

// The shop buttons that can be bought now (the panel greys the others out).
std::vector<engine::Button*> buyable() {
  std::vector<engine::Button*> out;
  game::LevelUpUI* ui = game::LevelUpUI::instance;
  if (!ui || !ui->IsOpen()) return out;
  for (const auto& kind : game::kLevelUpKinds) {
    engine::Button* b = ui->ButtonOf(kind.name);
    if (b && b->interactable && b->gameObject().activeInHierarchy()) out.push_back(b);
  }
  return out;
}

bool payable(const NewTrigger& z) {
  const engine::GameObject& o = z.gameObject();
  const engine::GameObject* pad = o.child(0);
  const engine::GameObject* built = o.child(1);
  return o.activeInHierarchy() && pad && pad->activeSelf() && built && !built->activeSelf() && z.needMoney > 0;
}

int upgradesLeft();

// The template the saved game is on, as the level loader wrote it.
std::string levelTemplate(engine::World& world) {
  const auto& prefs = world.prefs();
  return prefs.hasKey(game::M_Level::kTemplateKey) ? prefs.getString(game::M_Level::kTemplateKey) : std::string();
}

std::vector<int> flattenLevels() {
  std::vector<int> out;
  for (const auto& kind : game::LevelUpManager::allLevel) out.insert(out.end(), kind.begin(), kind.end());
  return out;
}

}  // namespace

void Autoplay::attach(engine::World& world) {
  world_ = &world;
  startCoins_ = game::M_Coin::Coin();
  game::M_Coin::listener = [this](int num) {
    pendingDelta_ += num;
    if (num > 0) pendingGain_ += num;
  };
  for (std::size_t i = 0; i < world.rootCount(); ++i) eachComponent(*world.root(i), [this](engine::Component& c) { list(c); });
  world.setArrivalListener([this](engine::Component& c) { list(c); });
  game::M_Level::airportListener = [this](int left, int now) { nextAirport(left, now); };
  airports_.push_back({{"level", game::M_Level::Level()}, {"template", levelTemplate(*world_)}, {"start", 0.0}});
  events_.push_back({{"time", 0.0}, {"event", "airport"}, {"level", game::M_Level::Level()}, {"template", levelTemplate(*world_)}});
  for (auto& [zone, seen] : zones_) {
    seen.key = zone->SaveKey();
    seen.left = &zoneLeft_.insert_or_assign(seen.key, zone->needMoney).first->second;
  }
  levelsSeen_ = flattenLevels();
  coins_.emplace_back(0.0, startCoins_);
  objects_.emplace_back(0.0, world.objectCount());
  nextSample_ = 1.0;
}

void Autoplay::list(engine::Component& c) {
  if (engine::isA<NewTrigger>(c)) {
    zones_.push_back({static_cast<NewTrigger&>(c)});
  } else if (engine::isA<game::OnlyMoneyGet>(c)) {
    piles_.push_back({static_cast<game::OnlyMoneyGet&>(c)});
  } else if (engine::isA<game::AirportControl>(c)) {
    wings_.push_back({static_cast<game::AirportControl&>(c)});
  } else if (engine::isA<game::PlayerWantFly>(c)) {
    departures_.push_back({static_cast<game::PlayerWantFly&>(c)});
  } else if (engine::isA<game::CheckedTrigger>(c)) {
    desks_.push_back({static_cast<game::CheckedTrigger&>(c)});
  } else if (engine::isA<game::LevelUpTrigger>(c)) {
    shops_.push_back({static_cast<game::LevelUpTrigger&>(c)});
  } else if (engine::isA<game::OirTrigger>(c)) {
    stations_.push_back({static_cast<game::OirTrigger&>(c)});
  } else if (engine::isA<game::NextAirportGate>(c)) {
    gates_.push_back({static_cast<game::NextAirportGate&>(c)});
  }
}

// ---------------------------------------------------------------------------------------------
// The books

void Autoplay::keepBooks() {
  const double now = world_->time();
  // Zones: what each zone's remaining cost dropped by is what went in.
  long long intoZones = 0;
  each(zones_, [&](NewTrigger& z, ZoneSeen& seen) {
    if (!seen.left) {  // came in since: its fields are set by now
      seen.key = z.SaveKey();
      seen.left = &zoneLeft_.try_emplace(seen.key, z.needMoney).first->second;
    }
    const int before = *seen.left;
    if (z.needMoney < before) intoZones += static_cast<long long>(before) - z.needMoney;
    if (before > 0 && z.needMoney <= 0 && z.IsUnlock()) {
      events_.push_back({{"time", now}, {"event", "unlock"}, {"zone", seen.key}, {"object", z.gameObject().path()}});
      lastUnlockAt_ = now;
      if (onUnlock) onUnlock(seen.key);
    }
    *seen.left = z.needMoney;
  });
  // Shops: a level that went up is a purchase.
  const auto levels = flattenLevels();
  bool bought = false;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    const int before = i < levelsSeen_.size() ? levelsSeen_[i] : 0;
    if (levels[i] > before) {
      bought = true;
      const int classes = game::LevelUpManager::classAmont;
      events_.push_back({{"time", now},
                         {"event", "purchase"},
                         {"kind", game::LevelUpNameText(static_cast<game::LevelUpName>(static_cast<int>(i) / classes))},
                         {"class", static_cast<int>(i) % classes},
                         {"level", levels[i]}});
    }
  }
  levelsSeen_ = levels;
  upgradesLeft_ = upgradesLeft();

  // Barrels handed on, planes sent, passengers checked in.
  if (player()) {
    if (auto* hand = game::PlayerHand::OfPlayer(player()->gameObject())) {
      if (hand->HandItemNum() < handSeen_) barrelsMoved_ += handSeen_ - hand->HandItemNum();
      handSeen_ = hand->HandItemNum();
    }
  }
  each(wings_, [&](game::AirportControl& w, std::optional<std::pair<std::size_t, int>>& seen) {
    if (!seen) {
      seen.emplace(w.airports.size(), w.cusNum);
      return;
    }
    auto& [queue, boarded] = *seen;
    if (w.airports.size() < queue) {
      planesSent_[w.classNum] += static_cast<int>(queue - w.airports.size());
      events_.push_back({{"time", now}, {"event", "plane sent"}, {"class", w.classNum}});
    }
    if (w.cusNum > boarded) checkedIn_[w.classNum] += w.cusNum - boarded;
    queue = w.airports.size();
    boarded = w.cusNum;
  });

  // Money piles: a piece taken off a pile pays its coins when it reaches the player, so what a
  // pile lost is owed to its source until the wallet hears of it.
  each(piles_, [&](game::OnlyMoneyGet& pile, std::optional<std::vector<const engine::GameObject*>>& seen) {
    const engine::GameObject& o = pile.gameObject();
    std::vector<const engine::GameObject*> pieces(o.childCount());
    for (std::size_t i = 0; i < pieces.size(); ++i) pieces[i] = o.child(i);
    std::sort(pieces.begin(), pieces.end());
    if (seen) {
      std::vector<const engine::GameObject*> gone;
      std::set_difference(seen->begin(), seen->end(), pieces.begin(), pieces.end(), std::back_inserter(gone));
      if (!gone.empty())
        owed_.emplace_back(pile.ct ? "check-in desks" : "flights", static_cast<long long>(gone.size()) * pile.Pay());
    }
    seen = std::move(pieces);
  });
  for (long long gain = pendingGain_; gain > 0;) {
    if (owed_.empty()) {
      earned_["other"] += gain;
      break;
    }
    auto& [source, coins] = owed_.front();
    const long long take = std::min(gain, coins);
    earned_[source] += take;
    gain -= take;
    if ((coins -= take) == 0) owed_.erase(owed_.begin());
  }
  long long spentNow = pendingGain_ - pendingDelta_;  // what left the wallet this frame
  const long long toZones = std::min(spentNow, intoZones);
  if (toZones > 0) spent_["unlock zones"] += toZones;
  spentNow -= toZones;
  if (spentNow > 0) spent_[bought ? "shops" : "unattributed"] += spentNow;
  pendingDelta_ = pendingGain_ = 0;

  if (now >= nextSample_) {
    coins_.emplace_back(now, game::M_Coin::Coin());
    objects_.emplace_back(now, world_->objectCount());
    nextSample_ += 1.0;
  }
}

bool Autoplay::balanced() const {
  long long total = startCoins_;
  for (const auto& [k, v] : earned_) total += v;
  for (const auto& [k, v] : spent_) total -= v;
  return spent_.count("unattributed") == 0 && world_ && total == game::M_Coin::Coin();
}

nlohmann::json Autoplay::report() const {
  long long earned = 0, spent = 0;
  for (const auto& [k, v] : earned_) earned += v;
  for (const auto& [k, v] : spent_) spent += v;
  nlohmann::json coins = nlohmann::json::array();
  for (const auto& [t, c] : coins_) coins.push_back({t, c});
  nlohmann::json objects = nlohmann::json::array();
  for (const auto& [t, n] : objects_) objects.push_back({t, n});
  const int final = world_ ? game::M_Coin::Coin() : startCoins_;
  nlohmann::json zonesLeft = nlohmann::json::object();  // what each zone still costs at the end
  for (const auto& [key, left] : zoneLeft_) zonesLeft[key] = std::max(left, 0);
  nlohmann::json sent = nlohmann::json::object(), checked = nlohmann::json::object();
  for (const auto& [wing, n] : planesSent_) sent[std::to_string(wing)] = n;
  for (const auto& [wing, n] : checkedIn_) checked[std::to_string(wing)] = n;
  nlohmann::json r = {
      {"seed", world_ ? world_->config().seed : 0},
      {"time", world_ ? world_->time() : 0.0},
      {"events", events_},
      {"coins", coins},
      {"objects", objects},
      {"planes_sent", sent},
      {"passengers_checked_in", checked},
      {"barrels_moved", barrelsMoved_},
      {"zones_left", zonesLeft},
      {"airports", [&] {
         nlohmann::json all = airports_;
         all.back().update(airportSummary());
         return all;
       }()},
      {"goals", goals_},
      {"accounting",
       {{"start", startCoins_},
        {"earned", earned_},
        {"spent", spent_},
        {"final", final},
        {"balanced", balanced()}}},
  };
  if (!balanced()) {
    std::string why = std::to_string(startCoins_) + " + " + std::to_string(earned) + " - " + std::to_string(spent) +
                      (startCoins_ + earned - spent == final ? " is " : " is not ") + "the final balance " +
                      std::to_string(final);
    if (auto u = spent_.find("unattributed"); u != spent_.end())
      why += ", and " + std::to_string(u->second) + " coins left the wallet for nothing the bot saw bought";
    r["error"] = "the books do not balance: " + why;
  }
  r["pacing"] = pacingFigures(r);
  return r;
}

// ---------------------------------------------------------------------------------------------
// Deciding

// The goal with the lowest score wins: the walk to it in metres plus its priority (lower goes
// first). Work in a later wing pays more (each piece is worth 30 coins more per wing index), so
// it is worth a longer walk; a place belongs to the wing whose flight control is nearest.
struct Autoplay::Chooser {
  glm::vec3 me;
  std::vector<std::pair<glm::vec3, int>> wings;  // flight controls switched on, with their wing
  std::optional<Goal> best;
  float bestScore = 1e30f;

  void offer(Goal g, float priority) {
    const float score = glm::distance(me, flat(g.where)) + priority;
    if (score < bestScore) {
      bestScore = score;
      best = std::move(g);
    }
  }
  float wingBonus(glm::vec3 at) const {
    float nearest = 1e30f;
    int cls = 0;
    for (const auto& [pos, c] : wings) {
      if (const float d = glm::distance(pos, flat(at)); d < nearest) {
        nearest = d;
        cls = c;
      }
    }
    return -30.0f * static_cast<float>(cls);
  }
};

std::optional<Autoplay::Goal> Autoplay::nextGoal() {
  if (!player()) return std::nullopt;
  Chooser choose{playerAt(), {}, std::nullopt};
  each(wings_, [&](game::AirportControl& c, auto&) {
    if (c.gameObject().activeInHierarchy()) choose.wings.emplace_back(flat(c.gameObject().position()), c.classNum);
  });
  int padReserve = 0;
  offerGuide(choose);
  offerPads(choose, padReserve);
  offerPiles(choose);
  offerDesks(choose);
  offerShops(choose, padReserve);
  offerFuel(choose);
  return std::move(choose.best);
}

// The guide pointer leads to what the game wants done most: a plane ready to go. A send point
// whose departure zone is not built yet is nowhere to stand; its pad comes up among the pads.
// The first steps' markers queued before them are the bot's chores anyway: only send points count.
void Autoplay::offerGuide(Chooser& choose) {
  game::Target* t = player()->target.get();
  if (!t || !t->gameObject().activeInHierarchy()) return;
  std::vector<glm::vec3> departures;
  each(departures_, [&](game::PlayerWantFly& d, auto&) {
    if (d.gameObject().activeInHierarchy()) departures.push_back(flat(triggerCentre(d.gameObject())));
  });
  std::vector<const engine::GameObject*> sendPoints;
  each(wings_, [&](game::AirportControl& c, auto&) { sendPoints.push_back(c.SendPoint()); });
  engine::Ref<game::Target> pointer(*t);
  for (const auto& tar : t->tars) {
    if (!tar || std::find(sendPoints.begin(), sendPoints.end(), tar.get()) == sendPoints.end()) continue;
    const glm::vec3 at = tar->position();
    if (std::none_of(departures.begin(), departures.end(), [&](glm::vec3 d) { return glm::distance(d, flat(at)) < 1.5f; }))
      continue;
    engine::Ref<engine::GameObject> place = tar;
    choose.offer({"follow the guide pointer", at, 0.4f,
                  [place, pointer] {
                    return !place || !pointer ||
                           std::find(pointer->tars.begin(), pointer->tars.end(), place) == pointer->tars.end();
                  }},
                 -100.0f);
  }
}

// Pay pads: one the wallet can finish comes before the chores, cheapest first; paying part of
// one only when there is nothing else to do. padReserve becomes the cheapest pad open now. However
// dear, a pad the wallet can finish stays ahead of every chore.
void Autoplay::offerPads(Chooser& choose, int& padReserve) {
  const int wallet = game::M_Coin::Coin();
  each(zones_, [&](NewTrigger& z, auto&) {
    if (!payable(z)) return;
    padReserve = padReserve == 0 ? z.needMoney : std::min(padReserve, z.needMoney);
    if (wallet < std::min(z.needMoney, 20)) return;
    engine::Ref<NewTrigger> zone(z);
    const float cost = static_cast<float>(z.needMoney) * 0.01f;
    choose.offer({"pay " + z.SaveKey(), triggerCentre(z.gameObject()), 0.3f,
                  [zone] { return !zone || !payable(*zone) || game::M_Coin::Coin() <= 0; }, 300.0},
                 wallet >= z.needMoney ? std::min(cost, 50.0f) - 150.0f : cost + 60.0f);
  });
}

// Money piles: the fuller, the more worth the walk; a pile of a few flights in an earlier wing
// is worth the walk from a later one, so no pile grows for good.
void Autoplay::offerPiles(Chooser& choose) {
  each(piles_, [&](game::OnlyMoneyGet& pile, auto&) {
    const engine::GameObject& o = pile.gameObject();
    if (!o.activeInHierarchy() || o.childCount() == 0) return;
    engine::Ref<game::OnlyMoneyGet> ref(pile);
    const float pieces = static_cast<float>(std::min<std::size_t>(o.childCount(), 40));
    choose.offer({"collect money", triggerCentre(o), 0.3f, [ref] { return !ref || ref->gameObject().childCount() == 0; }, 30.0},
                 30.0f - 4.0f * pieces + choose.wingBonus(o.position()));
  });
}

// Counters: a passenger waits while the first plane boards.
void Autoplay::offerDesks(Chooser& choose) {
  auto waiting = [](const game::CheckedTrigger& d) {
    return d.waitChecked && d.waitChecked->Waiting(d.classNum) && d.airport && d.airport->IsWaitCus();
  };
  each(desks_, [&](game::CheckedTrigger& desk, auto&) {
    if (!desk.gameObject().activeInHierarchy() || !waiting(desk)) return;
    engine::Ref<game::CheckedTrigger> ref(desk);
    choose.offer({"check in", triggerCentre(desk.gameObject()), 0.3f, [ref, waiting] { return !ref || !waiting(*ref); }, 25.0},
                 (desk.ai ? 25.0f : -5.0f) + choose.wingBonus(desk.gameObject().position()));
  });
}

// Shops: an upgrade the wallet reaches, when it leaves enough for the cheapest pad open now or
// costs at most a third of it (saving up for a pad goes quicker with the upgrade). Such an
// upgrade comes before the chores, as a pad the wallet can finish does: work in a later wing
// would otherwise always win, and its upgrades would never be bought.
void Autoplay::offerShops(Chooser& choose, int padReserve) {
  const int wallet = game::M_Coin::Coin();
  each(shops_, [&](game::LevelUpTrigger& shop, auto&) {
    if (!shop.gameObject().activeInHierarchy()) return;
    const std::string name = "shop " + std::to_string(shop.classNum) + "/" + std::to_string(static_cast<int>(shop.type));
    if (auto it = shopsEmpty_.find(name); it != shopsEmpty_.end() && world_->time() < it->second) return;
    const int price = game::LevelUpManager::CheapestUpgrade(shop.type, shop.classNum);
    if (price < 0 || price > wallet) return;
    if (padReserve > 0 && wallet - price < padReserve && price * 3 > padReserve) return;
    engine::Ref<game::LevelUpTrigger> ref(shop);
    choose.offer({name, triggerCentre(shop.gameObject()), 0.3f,
                  [this, ref, name] {
                    if (!ref) return true;
                    game::LevelUpUI* ui = game::LevelUpUI::instance;
                    const bool open = ui && ui->OpenedBy(ref.get());
                    // Slid in and nothing left to buy: come back in a while.
                    if (open && world_->time() >= shopReadyAt_ && shopReadyAt_ >= 0.0 && buyable().empty()) {
                      shopsEmpty_[name] = world_->time() + 45.0;
                      return true;
                    }
                    return false;
                  },
                  20.0},
                 -110.0f);
  });
}

// Fuel: carry barrels from a Get pile to a Put station with room.
void Autoplay::offerFuel(Chooser& choose) {
  game::PlayerHand* hand = game::PlayerHand::OfPlayer(player()->gameObject());
  if (!hand) return;
  engine::Ref<game::PlayerHand> h(*hand);
  each(stations_, [&](game::OirTrigger& s, auto&) {
    if (!s.gameObject().activeInHierarchy()) return;
    engine::Ref<game::OirTrigger> station(s);
    if (s.getput == game::GetPut::Put && hand->CanPut() && s.Held() < s.PutMaxCount()) {
      choose.offer({"drop fuel", triggerCentre(s.gameObject()), 0.4f,
                    [h, station] { return !h || !station || !h->CanPut() || station->Held() >= station->PutMaxCount(); }},
                   -10.0f + choose.wingBonus(s.gameObject().position()));
    } else if (s.getput == game::GetPut::Get && hand->CanGet() && s.Held() > 0) {
      choose.offer({"fetch fuel", triggerCentre(s.gameObject()), 0.4f,
                    [h, station] { return !h || !station || !h->CanGet() || station->Held() == 0; }, 20.0},
                   (hand->HandItemNum() > 0 ? 15.0f : 5.0f) + choose.wingBonus(s.gameObject().position()));
    }
  });
}

// ---------------------------------------------------------------------------------------------
// The way on

namespace {

bool under(const engine::GameObject& o, const engine::GameObject* root) {
  for (const engine::GameObject* p = &o; p; p = p->parent())
    if (p == root) return true;
  return false;
}

// Upgrades still for sale in the airport's shops, and whether any shop is built yet.
int upgradesLeft() {
  int left = 0;
  const auto& levels = game::LevelUpManager::allLevel;
  for (std::size_t kind = 0; kind < levels.size(); ++kind)
    for (std::size_t cls = 0; cls < levels[kind].size(); ++cls) {
      // The carry capacity is one level for the whole airport, bought in wing 0's shop.
      if (static_cast<int>(kind) == static_cast<int>(game::LevelUpName::capacity) && cls != 0) continue;
      left += game::LevelUpManager::MaxLevel - levels[kind][cls];
    }
  return left;
}

}  // namespace

nlohmann::json Autoplay::airportSummary() const {
  nlohmann::json zones = nlohmann::json::object();
  for (const auto& [key, left] : zoneLeft_) zones[key] = std::max(left, 0);
  return {{"zones_left", zones}, {"upgrades_left", upgradesLeft_}};
}

void Autoplay::nextAirport(int coinsLeft, int coinsNow) {
  const double now = world_->time();
  // What the books saw of the old airport is its summary; its zones leave the lists now (their
  // objects go ten seconds later), so the new airport's zones, saved under the same keys, start
  // books of their own.
  airports_.back().update(airportSummary());
  airports_.back()["end"] = now;
  airports_.back()["coins_left"] = coinsLeft;
  const engine::GameObject* level = game::M_Main::main ? game::M_Main::main->level->Instance() : nullptr;
  std::erase_if(zones_, [&](const auto& e) { return !e.ref || !under(e.ref->gameObject(), level); });
  for (auto& [zone, seen] : zones_) seen = ZoneSeen{};
  zoneLeft_.clear();
  owed_.clear();
  shopsEmpty_.clear();
  levelsSeen_ = flattenLevels();
  goal_.reset();
  airportDoneAt_ = -1.0;
  lastUnlockAt_ = now;
  spent_["left at the gate"] += coinsLeft;
  earned_["next airport's start"] += coinsNow;
  const int levelNow = game::M_Level::Level();
  airports_.push_back({{"level", levelNow}, {"template", levelTemplate(*world_)}, {"start", now}, {"start_coins", coinsNow}});
  events_.push_back({{"time", now}, {"event", "airport"}, {"level", levelNow}, {"template", levelTemplate(*world_)}});
  if (onUnlock) onUnlock("airport" + std::to_string(levelNow));
}

bool Autoplay::tap(const engine::GameObject& b, engine::InputFrame& out) {
  const engine::Canvas* canvas = nullptr;
  for (const engine::GameObject* o = &b; o && !canvas; o = o->parent()) canvas = o->getComponent<engine::Canvas>();
  if (!canvas) return false;
  const engine::CanvasRect r = world_->ui().rectOf(b);
  const glm::vec2 p = world_->ui().canvasToScreen(*canvas, (r.min + r.max) * 0.5f);
  out.press(p);
  tap_ = p;
  return true;
}

bool Autoplay::goOn(engine::InputFrame& out) {
  if (!goesOn) return false;
  const double now = world_->time();
  bool zonesLeft = zones_.empty();
  each(zones_, [&](NewTrigger& z, auto&) { zonesLeft = zonesLeft || z.needMoney > 0; });
  if (zonesLeft || upgradesLeft() > 0) {
    airportDoneAt_ = -1.0;
    return false;
  }
  if (airportDoneAt_ < 0.0) airportDoneAt_ = now;
  if (now - std::max(airportDoneAt_, lastUnlockAt_) < lingerSeconds) return false;
  game::NextAirportPanel* panel = game::NextAirportPanel::instance;
  if (!panel) return false;
  stop(out);
  if (pressing_) return true;
  if (panel->IsOpen()) {
    if (engine::Button* go = panel->go.get(); go && go->interactable) return tap(go->gameObject(), out);
    return false;  // the next airport cannot be loaded: play on here
  }
  bool tapped = false;
  each(gates_, [&](game::NextAirportGate& g, auto&) {
    engine::Button* b = g.button.get();
    if (!tapped && b && b->gameObject().activeInHierarchy()) tapped = tap(b->gameObject(), out);
  });
  return tapped;
}

// ---------------------------------------------------------------------------------------------
// The thumbs

void Autoplay::walk(glm::vec3 to, engine::InputFrame& out) {
  const glm::vec2 screen = world_->screenSize();
  const glm::vec3 me = playerAt();
  // The way there round the set's blocks, asked for once per destination, and again when the
  // walk has stalled for a second (something new stands in it).
  const double now = world_->time();
  if (glm::distance(me, stallAt_) > 0.2f) {
    stallAt_ = me;
    stallSince_ = now;
  }
  if (way_.empty() || glm::distance(wayTo_, flat(to)) > 0.3f || now - stallSince_ > 1.0) {
    way_ = world_->navigation().route(me, flat(to));
    wayTo_ = flat(to);
    stallSince_ = now;
  }
  while (way_.size() > 1 && glm::distance(me, flat(way_.front())) < 0.35f) way_.erase(way_.begin());
  const glm::vec3 d = flat(way_.front()) - me;
  if (glm::length(d) < 1e-4f) return;
  glm::vec3 dir = glm::normalize(d);
  // Round what the way does not know (the floor's edge): the first turn off the straight way
  // whose next steps are clear, turning to the same side until the straight way is clear again.
  const auto clear = [&](glm::vec3 v) {
    const glm::vec3 ahead = v * 0.3f;
    return glm::distance(game::FloorArea::Walk(me, ahead), me + ahead) < 1e-4f;
  };
  if (clear(dir)) {
    detourSide_ = 0;
  } else {
    if (detourSide_ == 0) detourSide_ = 1;
    for (const float turn : {45.0f, 90.0f, -45.0f, -90.0f, 135.0f, -135.0f}) {
      const float a = glm::radians(turn * static_cast<float>(detourSide_));
      const glm::vec3 v(dir.x * std::cos(a) - dir.z * std::sin(a), 0.0f, dir.x * std::sin(a) + dir.z * std::cos(a));
      if (clear(v)) {
        if (turn < 0.0f) detourSide_ = -detourSide_;
        dir = v;
        break;
      }
    }
  }
  // Within the stick's 50 units the ring stays put, so the drag's direction is the walk's: screen
  // up is world +z.
  const float reach = 40.0f * screen.y / 1920.0f;
  if (!pressing_) {
    anchor_ = {screen.x * 0.5f, screen.y * 0.75f};
    out.press(anchor_);
    pressing_ = true;
    return;
  }
  out.move(anchor_ + glm::vec2(dir.x, -dir.z) * reach);
}

bool Autoplay::buy(engine::InputFrame& out) {
  const auto buttons = buyable();
  if (buttons.empty()) return false;
  return tap(buttons.front()->gameObject(), out);
}

void Autoplay::stop(engine::InputFrame& out) {
  if (!pressing_) return;
  out.release(anchor_);
  pressing_ = false;
}

void Autoplay::poll(int, engine::InputFrame& out) {
  if (!world_) return;
  keepBooks();
  const double now = world_->time();
  if (tap_) {
    out.release(*tap_);
    tap_.reset();
    return;
  }
  if (goOn(out)) return;
  game::LevelUpUI* shop = game::LevelUpUI::instance;
  if (!shop || !shop->IsOpen()) {
    shopReadyAt_ = -1.0;
  } else if (shopReadyAt_ < 0.0) {
    shopReadyAt_ = now + game::LevelUpUI::SlideInSeconds + 0.2;
  }
  if (goal_ && (goal_->done() || now - goalSince_ > goal_->giveUpAfter)) goal_.reset();
  if (!goal_) {
    goal_ = nextGoal();
    goalSince_ = now;
    if (goal_) ++goals_[goal_->what.substr(0, goal_->what.find(' '))];
    if (!goal_) {
      stop(out);
      return;
    }
  }
  const float dist = glm::distance(playerAt(), flat(goal_->where));
  // A step is 0.08 units: stop within reach of the spot, never overshooting it for long.
  if (dist > goal_->radius) {
    walk(goal_->where, out);
    return;
  }
  stop(out);
  if (shopReadyAt_ >= 0.0 && now >= shopReadyAt_ && !pressing_ && goal_->what.rfind("shop", 0) == 0) buy(out);
}

std::string Autoplay::chart() const {
  return balanceChart({{"seed " + std::to_string(world_ ? world_->config().seed : 0), report()}});
}

}  // namespace app

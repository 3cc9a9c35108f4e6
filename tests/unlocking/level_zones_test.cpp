// The shipped level's zone graph played through headless: a fresh install shows one pad, and
// paying the pads as they open builds the airport site by site, wing after wing.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/next_airport.h"
#include "flights/airport_control.h"
#include "platform/ui.h"
#include "player/player_move.h"
#include "support/game_fixture.h"
#include "tools/awake_another.h"
#include "unlocking/new_trigger.h"

using namespace game;
using testing_support::GameFixture;

namespace {

void collect(engine::GameObject& o, std::vector<NewTrigger*>& out) {
  if (auto* z = o.getComponent<NewTrigger>()) out.push_back(z);
  for (std::size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), out);
}

// The sites a zone's built object switches on where they stand in the level.
void woken(const engine::GameObject& built, std::vector<engine::GameObject*>& out) {
  if (const auto* wake = built.getComponent<AwakeAnother>(); wake && wake->another) out.push_back(wake->another.get());
  for (std::size_t i = 0; i < built.childCount(); ++i) woken(*built.child(i), out);
}

bool payable(const NewTrigger& z) {
  const engine::GameObject& o = z.gameObject();
  return o.activeInHierarchy() && o.child(0)->activeSelf() && !o.child(1)->activeSelf();
}

class LevelZones : public GameFixture {
 protected:
  void SetUp() override {
    fps = 50.0f;  // one physics step a frame
    start();
    steps(1);
    level = M_Main::main->level->Instance();
    ASSERT_NE(level, nullptr);
    collect(*level, zones);
  }

  std::vector<NewTrigger*> open() const {
    std::vector<NewTrigger*> out;
    for (NewTrigger* z : zones)
      if (payable(*z)) out.push_back(z);
    return out;
  }

  // Stands on the zone with coins enough until it is paid; false if it never was.
  bool pay(NewTrigger& z) {
    M_Coin::GetCoin(z.needMoney);
    PlayerMove::playerMove->gameObject().setPosition(z.gameObject().position());
    for (int i = 0; i < 5000 && z.needMoney > 0; ++i) steps(1);
    PlayerMove::playerMove->gameObject().setPosition({0.0f, 0.0f, -40.0f});
    steps(2);
    return z.needMoney <= 0;
  }

  engine::GameObject* level = nullptr;
  std::vector<NewTrigger*> zones;
};

TEST_F(LevelZones, a_fresh_install_shows_one_cheap_pad_a_few_steps_from_the_spawn_on_a_bare_floor) {
  const auto first = open();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]->SaveKey(), "ori0");
  EXPECT_LE(first[0]->needMaxNum, 50);
  EXPECT_LT(glm::distance(first[0]->gameObject().position(), PlayerMove::playerMove->gameObject().position()), 6.0f);
  for (const char* wing : {"Airport/Wing0/", "Airport/Wing1/", "Airport/Wing2/"})
    for (const char* site : {"Fuel", "Checkin", "BusStop", "Planes", "Shops/Manager", "Shops/HR"})
      EXPECT_FALSE(level->find(std::string(wing) + site)->activeInHierarchy()) << wing << site;
}

TEST_F(LevelZones, paying_the_pads_as_they_open_builds_every_site_in_order_and_a_restart_keeps_it) {
  std::vector<std::string> order;  // the pads paid and the zones opened for free, in turn
  std::map<std::string, bool> unlocked;
  auto note = [&] {
    for (NewTrigger* z : zones)
      if (z->gameObject().child(1)->activeSelf() && !unlocked[z->SaveKey()]) {
        unlocked[z->SaveKey()] = true;
        order.push_back(z->SaveKey());
      }
  };
  std::map<const engine::GameObject*, AirportControl*> wings;
  for (const char* w : {"Airport/Wing0/Planes", "Airport/Wing1/Planes", "Airport/Wing2/Planes"})
    wings[level->find(w)] = level->find(w)->getComponent<AirportControl>();
  for (int round = 0; round < 100; ++round) {
    auto now = open();
    if (now.empty()) break;
    // The cheapest pad first, as a player short of coins would.
    NewTrigger& z = **std::min_element(now.begin(), now.end(),
                                       [](const NewTrigger* a, const NewTrigger* b) { return a->needMoney < b->needMoney; });
    SCOPED_TRACE(z.SaveKey());
    std::vector<engine::GameObject*> sites;
    woken(*z.gameObject().child(1), sites);
    for (const engine::GameObject* s : sites) EXPECT_FALSE(s->activeInHierarchy()) << s->path() << " shows before it is paid for";
    AirportControl* wing = z.buildType == BuildType::addPlane ? wings[z.gameObject().parent()->parent()] : nullptr;
    const int planes = wing ? wing->AirportsCount() : 0;
    ASSERT_TRUE(pay(z));
    EXPECT_FALSE(z.gameObject().child(0)->activeSelf());
    for (const engine::GameObject* s : sites) EXPECT_TRUE(s->activeInHierarchy()) << s->path();
    if (wing) {
      EXPECT_EQ(wing->AirportsCount(), planes + 1);
      // The new plane's stand is where its slot ends up once it has popped up out of the pad.
      steps(30);
      const engine::GameObject* slot = wing->gameObject().child(1)->child(static_cast<std::size_t>(planes));
      EXPECT_LT(glm::distance(wing->waitPos.back(), slot->position()), 1e-3f) << slot->path();
    }
    note();
  }
  // Each wing in the same order, the next wing opening from the last plane of the one before.
  std::vector<std::string> expected;
  for (int w : {0, 1, 2}) {
    auto n = [](int i) { return std::to_string(i); };
    for (const std::string& key : {"ori" + n(2 * w), "cus" + n(w), "plane" + n(w), "ori" + n(2 * w + 1), "manager" + n(w),
                                   "addPlane" + n(4 * w + 1), "hr" + n(w), "addPlane" + n(4 * w + 2),
                                   "addPlane" + n(4 * w + 3), "addPlane" + n(4 * w + 4)})
      expected.push_back(key);
  }
  expected.push_back("next0");
  EXPECT_EQ(order, expected);
  // Every zone of the level was reached, and every site it wakes stands.
  for (NewTrigger* z : zones) {
    EXPECT_TRUE(z->IsUnlock()) << z->gameObject().path();
    std::vector<engine::GameObject*> sites;
    woken(*z->gameObject().child(1), sites);
    for (const engine::GameObject* s : sites) EXPECT_TRUE(s->activeInHierarchy()) << s->path();
  }
  for (const auto& [o, wing] : wings) EXPECT_EQ(wing->AirportsCount(), 5) << o->path();

  // A restart rebuilds all of it in the first frame.
  start();
  steps(1);
  level = M_Main::main->level->Instance();
  zones.clear();
  collect(*level, zones);
  EXPECT_TRUE(open().empty());
  for (NewTrigger* z : zones) EXPECT_TRUE(z->gameObject().child(1)->activeSelf()) << z->gameObject().path();
  for (const char* wing : {"Airport/Wing0/", "Airport/Wing1/", "Airport/Wing2/"}) {
    for (const char* site : {"Fuel", "Checkin", "BusStop", "Planes", "Planes/Departure", "Shops/Manager", "Shops/HR"})
      EXPECT_TRUE(level->find(std::string(wing) + site)->activeInHierarchy()) << wing << site;
    EXPECT_EQ(level->find(std::string(wing) + "Planes")->getComponent<AirportControl>()->AirportsCount(), 5) << wing;
  }
}

// The next zone's gate: a tap asks, a second starts level 2 on a fresh airport.
// GO asks once (the panel is the question), clones the next airport once and carries the
// switches and a start bonus over the wipe.
TEST_F(LevelZones, the_finished_airports_gate_leads_to_the_next_airport_on_a_fresh_start) {
  startBuilt(true);
  // Money on the old airport's piles, some of it on its way to the player when GO is pressed.
  for (const char* pile : {"CheckMoney0", "CheckMoney1", "PlaneMoney0", "PlaneMoney2"}) world->prefs().setInt(pile, 12);
  start();
  steps(1);
  engine::Ref<engine::GameObject> old = M_Main::main->level->Instance();
  engine::GameObject* gate = old->find("Airport/Next/Built/Go/Button");
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(gate->activeInHierarchy());
  PlayerMove::playerMove->gameObject().setPosition(old->find("Airport/Wing0/Checkin/Counter/MoneyPile")->position());
  steps(20);
  NextAirportPanel* panel = NextAirportPanel::instance;
  ASSERT_NE(panel, nullptr);
  EXPECT_FALSE(panel->IsOpen()) << "a finished airport loaded again shows its button, not the panel";
  M_Coin::GetCoin(5000 - M_Coin::Coin() + 1000);
  world->prefs().setInt("HapticsOn", 0);
  world->prefs().setInt("SoundOn", 0);
  world->prefs().setInt("MusicOn", 1);
  gate->getComponent<engine::Button>()->click();
  steps(1);
  ASSERT_TRUE(panel->IsOpen());
  EXPECT_EQ(panel->title->text, "Airport 2: Seaside");
  EXPECT_EQ(panel->bonus->text, "Start bonus: +160 coins");  // a tenth of 6000, at most Seaside's first two pads
  EXPECT_EQ(M_Level::Level(), 1);
  steps(30);
  EXPECT_TRUE(panel->IsOpen()) << "the game goes on under the panel";
  panel->go->click();
  steps(3);
  EXPECT_FALSE(logHas("no operation"));
  EXPECT_FALSE(panel->IsOpen());
  EXPECT_EQ(M_Level::Level(), 2);
  EXPECT_EQ(M_Level::LevelText()->text, "Level2");
  EXPECT_EQ(M_Coin::Coin(), 1160);
  auto& prefs = world->prefs();
  EXPECT_EQ(prefs.getInt("StartBonus", -1), 160);
  EXPECT_EQ(prefs.getString("LevelTemplate"), "Level2");
  EXPECT_EQ(prefs.getInt("HapticsOn", -1), 0);
  EXPECT_EQ(prefs.getInt("SoundOn", -1), 0);
  EXPECT_EQ(prefs.getInt("MusicOn", -1), 1);
  EXPECT_EQ(prefs.getInt("checker0", -1), 0) << "upgrades start over";
  level = M_Main::main->level->Instance();
  ASSERT_NE(level, old.get());
  EXPECT_EQ(level->name(), "Level2");
  EXPECT_FALSE(old);
  // One clone of the next template: the level instance; the old airport waits switched off.
  int clones = 0;
  for (std::size_t i = 0; i < world->rootCount(); ++i) clones += world->root(i)->name() == "Level2";
  EXPECT_EQ(clones, 1);
  zones.clear();
  collect(*level, zones);
  ASSERT_EQ(open().size(), 1u);
  EXPECT_EQ(open()[0]->SaveKey(), "ori0");
  EXPECT_EQ(open()[0]->needMoney, 40);
  EXPECT_FALSE(level->find("Airport/Wing0/Fuel")->activeInHierarchy());
  EXPECT_FALSE(level->find("FirstSteps/DragHint")->activeInHierarchy()) << "no \"Drag to move\" on a later airport";
  // Nothing of the old airport writes into the new one's store: a trip to the background now
  // saves no old piles and pays no coins of theirs.
  steps(1);
  world->suspend();
  for (const char* pile : {"CheckMoney0", "CheckMoney1", "PlaneMoney0", "PlaneMoney2"}) EXPECT_EQ(prefs.getInt(pile, 0), 0) << pile;
  EXPECT_EQ(M_Coin::Coin(), 1160);
  // And so it stays after a restart.
  start();
  steps(2);
  EXPECT_EQ(M_Level::Level(), 2);
  EXPECT_EQ(M_Coin::Coin(), 1160);
  EXPECT_EQ(M_Main::main->level->Instance()->name(), "Level2");
}

}  // namespace

// The shipped level's zone graph played through headless: a fresh install shows one pad, and
// paying the pads as they open builds the airport site by site.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "flights/airport_control.h"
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
    for (int i = 0; i < 2000 && z.needMoney > 0; ++i) steps(1);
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
  for (const char* site : {"Fuel", "Checkin", "BusStop", "Planes", "Shops/Manager", "Shops/HR"})
    EXPECT_FALSE(level->find(std::string("Airport/Wing0/") + site)->activeInHierarchy()) << site;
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
  AirportControl* wing0 = level->find("Airport/Wing0/Planes")->getComponent<AirportControl>();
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
    const int planes = wing0->AirportsCount();
    ASSERT_TRUE(pay(z));
    EXPECT_FALSE(z.gameObject().child(0)->activeSelf());
    for (const engine::GameObject* s : sites) EXPECT_TRUE(s->activeInHierarchy()) << s->path();
    if (z.buildType == BuildType::addPlane && z.gameObject().parent()->parent() == &wing0->gameObject())
      EXPECT_EQ(wing0->AirportsCount(), planes + 1);
    note();
  }
  const std::vector<std::string> wing0Order = {"ori0",      "cus0",      "plane0",    "ori1",     "manager0", "addPlane1",
                                               "hr0",       "addPlane2", "addPlane3", "addPlane4"};
  ASSERT_GE(order.size(), wing0Order.size());
  EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(wing0Order.size())), wing0Order);
  EXPECT_EQ(order.back(), "next0");
  // Every zone of the level was reached, and every site it wakes stands.
  for (NewTrigger* z : zones) {
    EXPECT_TRUE(z->IsUnlock()) << z->gameObject().path();
    std::vector<engine::GameObject*> sites;
    woken(*z->gameObject().child(1), sites);
    for (const engine::GameObject* s : sites) EXPECT_TRUE(s->activeInHierarchy()) << s->path();
  }
  EXPECT_EQ(wing0->AirportsCount(), 5);

  // A restart rebuilds all of it in the first frame.
  start();
  steps(1);
  level = M_Main::main->level->Instance();
  zones.clear();
  collect(*level, zones);
  EXPECT_TRUE(open().empty());
  for (NewTrigger* z : zones) EXPECT_TRUE(z->gameObject().child(1)->activeSelf()) << z->gameObject().path();
  for (const char* site : {"Fuel", "Checkin", "BusStop", "Planes", "Planes/Departure", "Shops/Manager", "Shops/HR"})
    EXPECT_TRUE(level->find(std::string("Airport/Wing0/") + site)->activeInHierarchy()) << site;
  EXPECT_EQ(level->find("Airport/Wing0/Planes")->getComponent<AirportControl>()->AirportsCount(), 5);
}

}  // namespace

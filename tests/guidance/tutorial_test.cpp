// The first steps in the shipped level: the guide pointer's queue of tutorial steps, each done
// when its goal is met (never when it was only touched), standing where what blocks it is, the
// marker on the step pointed at with its count, restarts, and the first-drag hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/m_coin.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "guidance/drag_hint.h"
#include "guidance/guide_step.h"
#include "passengers/ai_cus.h"
#include "passengers/cus_manager.h"
#include "passengers/wait_checked.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "player/player_move.h"
#include "player/target.h"
#include "support/game_fixture.h"
#include "unlocking/new_trigger.h"

using namespace game;

namespace {

class Tutorial : public testing_support::GameFixture {
 protected:
  engine::GameObject& level() { return *M_Main::main->level->Instance(); }
  Target& guide() { return *PlayerMove::playerMove->target; }
  AirportControl& wing() { return *level().find("Airport/Wing0/Planes")->getComponent<AirportControl>(); }
  Airport& plane() { return *wing().FirstPlane(); }
  glm::vec3 at(const char* path) { return level().find(path)->position(); }
  // The steps still queued, by name, once the queue has dropped the ones switched off.
  std::vector<std::string> queued() {
    steps(10);
    std::vector<std::string> out;
    for (const auto& t : guide().tars)
      if (t && t->activeSelf()) out.push_back(t->name());
    return out;
  }
  // The step the guide points at; the marker must stand on that very place, its arrow low over
  // the floor and drawn with the world (so world labels show over it), hidden with no step.
  std::string pointedAt() {
    steps(10);
    const std::string name =
        guide().tars.empty() || !guide().gameObject().activeInHierarchy() ? "" : guide().tars.front()->name();
    const engine::GameObject& marker = *level().find("GuideMarker");
    const engine::GameObject& look = *marker.find("Bob/Look");
    if (!name.empty()) {
      EXPECT_TRUE(look.activeInHierarchy()) << name;
      EXPECT_FALSE(look.getComponent<engine::MeshRenderer>()->drawOnTop);
      const glm::vec3 place = guide().tars.front()->position(), a = look.position();
      EXPECT_LT(glm::distance(glm::vec2(a.x, a.z), glm::vec2(place.x, place.z)), 1e-3f) << name;
      EXPECT_GE(a.y - place.y, 0.5f) << name;
      EXPECT_LE(a.y - place.y, 1.5f) << name;
      EXPECT_TRUE(marker.find("Ring")->activeInHierarchy());
    }
    return name;
  }
  // The count the marker shows, empty while it shows none.
  std::string count() {
    const engine::GameObject& label = *level().find("GuideMarker/Count");
    return label.activeInHierarchy() ? label.getComponent<engine::Text>()->text : "";
  }
  float from(const char* path) {
    const glm::vec3 a = guide().tars.front()->position(), b = at(path);
    return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z));
  }
  void pay(const char* zonePath) {
    NewTrigger& z = *level().find(zonePath)->getComponent<NewTrigger>();
    M_Coin::GetCoin(z.needMoney);
    PlayerMove::playerMove->gameObject().setPosition(z.gameObject().position());
    for (int i = 0; i < 3000 && z.needMoney > 0; ++i) steps(1);
    ASSERT_LE(z.needMoney, 0) << zonePath;
    PlayerMove::playerMove->gameObject().setPosition({0, 0, 0});
  }
  // Lays a stand-in item on `path`.
  engine::GameObject& lay(const std::string& path) { return world->createObject("Item", level().find(path)); }
  void startAtFuel() {
    start();
    pay("Airport/Wing0/Zones/Fuel");
    pay("Airport/Wing0/Zones/Checkin");
    pay("Airport/Wing0/Zones/Planes");
  }
};

TEST_F(Tutorial, each_step_goes_when_its_goal_is_met) {
  start();
  EXPECT_EQ(queued(), (std::vector<std::string>{"PayFuel", "PayCheckin", "PayPlane", "Fuel", "Serve", "SendOff", "Collect"}));
  EXPECT_EQ(pointedAt(), "PayFuel");
  pay("Airport/Wing0/Zones/Fuel");
  EXPECT_EQ(pointedAt(), "PayCheckin") << "no step asks for fuel before there is a plane to take it";
  pay("Airport/Wing0/Zones/Checkin");
  EXPECT_EQ(pointedAt(), "PayPlane");
  pay("Airport/Wing0/Zones/Planes");

  // Fuel: the Get station with empty hands, the Put station with barrels; one trip is not enough.
  EXPECT_EQ(pointedAt(), "Fuel");
  EXPECT_EQ(count(), "0/6");
  EXPECT_LT(from("Airport/Wing0/Fuel/Site/GetGroup/Get"), 1.0f);
  engine::GameObject& barrel = lay("PlayerRoot/Model/Hand");
  EXPECT_EQ(pointedAt(), "Fuel") << "barrels in hand are not fuel in the plane";
  EXPECT_LT(from("Airport/Wing0/Fuel/Site/PutGroup/Put"), 1.0f);
  world->destroy(barrel);
  lay("Airport/Wing0/Fuel/Site/PutGroup/Put");
  plane().oriNum = 1;
  EXPECT_EQ(pointedAt(), "Fuel");
  EXPECT_EQ(count(), "2/6") << "the tank and the barrel on its way to it";
  plane().oriNum = Airport::flyNeedOriNum;

  // Serve until the plane is full.
  EXPECT_EQ(pointedAt(), "Serve");
  EXPECT_LT(from("Airport/Wing0/Checkin/Counter"), 2.5f);
  wing().cusNum = 4;
  EXPECT_EQ(pointedAt(), "Serve");
  EXPECT_EQ(count(), "4/10");
  wing().cusNum = 0;
  wing().isWaitCus = false;

  // Send off: the plane waits for the player, then goes.
  EXPECT_EQ(pointedAt(), "SendOff");
  wing().isWait = true;
  EXPECT_EQ(pointedAt(), "SendOff");
  wing().isWait = false;
  EXPECT_EQ(pointedAt(), "Collect");
  engine::GameObject& piece = lay("Airport/Wing0/Planes/MoneyPile");
  EXPECT_EQ(pointedAt(), "Collect");
  world->destroy(piece);
  EXPECT_EQ(pointedAt(), "");
  EXPECT_FALSE(guide().gameObject().activeSelf()) << "an empty queue switches the pointer off";
}

TEST_F(Tutorial, a_step_that_cannot_be_met_yet_stands_where_what_blocks_it_is) {
  startAtFuel();
  for (const char* done : {"Fuel", "Serve"}) level().find(std::string("Tutorial/") + done)->setActive(false);
  EXPECT_EQ(pointedAt(), "SendOff");
  // The departure pad first, while it is unpaid.
  EXPECT_LT(from("Airport/Wing0/Zones/Departure"), 1.0f);
  EXPECT_EQ(count(), "0/6") << "and says what the plane still lacks";
  pay("Airport/Wing0/Zones/Departure");
  struct Case {
    int fuel, boarded;
    const char* at;
    std::string count;
  };
  const Case cases[] = {
      {0, 10, "Airport/Wing0/Fuel/Site/GetGroup/Get", "0/6"},
      {6, 3, "Airport/Wing0/Checkin/Counter", "3/10"},
      {6, 10, "Airport/Wing0/Planes/SendPoint", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.at);
    plane().oriNum = c.fuel;
    wing().isWaitCus = c.boarded < AirportControl::flyNum;
    wing().cusNum = c.boarded < AirportControl::flyNum ? c.boarded : 0;
    EXPECT_EQ(pointedAt(), "SendOff");
    EXPECT_LT(from(c.at), 2.5f);
    EXPECT_EQ(count(), c.count);
  }
}

TEST_F(Tutorial, serving_ends_when_nobody_is_left_to_come) {
  startAtFuel();
  plane().oriNum = Airport::flyNeedOriNum;
  steps(60 * 20);  // the first busload queues
  EXPECT_EQ(pointedAt(), "Serve") << "passengers queue: serve them";
  // Everyone queued goes away (nobody else comes before the plane leaves): after a while the
  // step is over rather than waiting for passengers who never come.
  CusManager& passengers = *level().find("Airport/Passengers")->getComponent<CusManager>();
  ASSERT_FALSE(passengers.cusLists[0].empty());
  for (auto& c : passengers.cusLists[0])
    if (c) world->destroy(c->gameObject());
  passengers.cusLists[0].clear();
  WaitChecked::instance->SetWaiting(0, nullptr);
  steps(60 * 5);
  EXPECT_EQ(pointedAt(), "Serve") << "a moment without anyone is not the end";
  steps(static_cast<int>(60 * GuideStep::kNoQueueSeconds));
  EXPECT_EQ(pointedAt(), "SendOff");
}

TEST_F(Tutorial, after_a_restart_no_step_is_asked_again_for_what_is_done) {
  struct Case {
    std::vector<const char*> paid;
    std::vector<const char*> done;  // steps remembered as done
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {{"ori0"}, {}, {"PayCheckin", "PayPlane", "Fuel", "Serve", "SendOff", "Collect"}},
      {{"ori0", "cus0", "plane0"}, {}, {"Fuel", "Serve", "SendOff", "Collect"}},
      {{"ori0", "cus0", "plane0", "ori1"}, {"Fuel", "Serve"}, {"SendOff", "Collect"}},
      {{"ori0", "cus0", "plane0", "ori1", "addPlane1"}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.left.size());
    data = scratch.path() / ("case" + std::to_string(&c - cases));
    start();
    test_support::markZonesPaid(*world, level(), [&](const NewTrigger& z) {
      for (const char* k : c.paid)
        if (z.SaveKey() == k) return true;
      return false;
    });
    for (const char* step : c.done) world->prefs().setInt(GuideStep::DoneKey(step), 1);
    start();
    EXPECT_EQ(queued(), c.left);
  }
}

TEST_F(Tutorial, a_step_done_is_remembered) {
  startAtFuel();
  plane().oriNum = Airport::flyNeedOriNum;
  EXPECT_EQ(pointedAt(), "Serve");
  start();
  // The tank is not saved: the plane needs its fuel again, but the step that taught it is done.
  EXPECT_EQ(queued(), (std::vector<std::string>{"Serve", "SendOff", "Collect"}));
}

TEST_F(Tutorial, the_drag_hint_shows_on_a_fresh_install_until_the_first_walk) {
  start();
  steps(2);
  engine::GameObject* hint = level().find("FirstSteps/DragHint");
  ASSERT_NE(hint, nullptr);
  EXPECT_TRUE(hint->activeInHierarchy());
  steps(30);
  EXPECT_TRUE(hint->activeInHierarchy()) << "standing still keeps it";
  PlayerMove::playerMove->gameObject().setPosition({0.0f, 0.0f, 1.0f});
  steps(1);
  EXPECT_FALSE(hint->activeInHierarchy());

  test_support::markZonesPaid(*world, level(), [](const NewTrigger& z) { return z.SaveKey() == "ori0"; });
  start();
  steps(2);
  EXPECT_FALSE(level().find("FirstSteps/DragHint")->activeInHierarchy()) << "a returning player has walked before";
}

}  // namespace

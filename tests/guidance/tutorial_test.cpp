// The first steps in the shipped level: the guide pointer's queue of tutorial steps, each step's
// marker going when it is done or when what follows it is built, the raised arrow over the step
// pointed at, and the first-drag hint.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/m_coin.h"
#include "guidance/drag_hint.h"
#include "guidance/guide_step.h"
#include "guidance/target.h"
#include "platform/visual.h"
#include "player/player_move.h"
#include "support/game_fixture.h"
#include "unlocking/new_trigger.h"

using namespace game;

namespace {

class Tutorial : public testing_support::GameFixture {
 protected:
  engine::GameObject& level() { return *M_Main::main->level->Instance(); }
  Target& guide() { return *PlayerMove::playerMove->target; }
  // The steps still queued, by name, once the queue has dropped the ones switched off.
  std::vector<std::string> queued() {
    steps(10);
    std::vector<std::string> out;
    for (const auto& t : guide().tars)
      if (t && t->activeSelf()) out.push_back(t->name());
    return out;
  }
  // The step the guide points at; the raised marker must stand over that very place, bobbing
  // above head height and drawn over furniture, and be hidden while nothing is pointed at.
  std::string pointedAt() {
    steps(10);
    const std::string name =
        guide().tars.empty() || !guide().gameObject().activeInHierarchy() ? "" : guide().tars.front()->name();
    const engine::GameObject& bob = *level().find("GuideMarker/Bob");
    const engine::GameObject& look = *bob.child(0);
    EXPECT_EQ(look.activeInHierarchy(), !name.empty()) << name;
    EXPECT_TRUE(look.getComponent<engine::MeshRenderer>()->drawOnTop);
    if (!name.empty()) {
      const glm::vec3 place = guide().tars.front()->position(), at = look.position();
      EXPECT_LT(glm::distance(glm::vec2(at.x, at.z), glm::vec2(place.x, place.z)), 1e-3f) << name;
      EXPECT_GE(at.y - place.y, 2.95f) << name;
      EXPECT_LE(at.y - place.y, 3.45f) << name;
    }
    return name;
  }
  void pay(const char* zonePath) {
    NewTrigger& z = *level().find(zonePath)->getComponent<NewTrigger>();
    M_Coin::GetCoin(z.needMoney);
    PlayerMove::playerMove->gameObject().setPosition(z.gameObject().position());
    for (int i = 0; i < 3000 && z.needMoney > 0; ++i) steps(1);
    ASSERT_LE(z.needMoney, 0) << zonePath;
  }
  // Lays a stand-in item on `path`: what the step watches is its children.
  engine::GameObject& lay(const std::string& path) { return world->createObject("Item", level().find(path)); }
};

TEST_F(Tutorial, the_steps_go_one_by_one_as_they_are_done) {
  start();
  const std::vector<std::string> all = {"PayFuel", "TakeFuel", "PutFuel", "PayCheckin", "PayPlane", "Serve", "SendOff", "Collect"};
  EXPECT_EQ(queued(), all);
  EXPECT_EQ(pointedAt(), "PayFuel");
  pay("Airport/Wing0/Zones/Fuel");
  EXPECT_EQ(pointedAt(), "TakeFuel");
  lay("PlayerRoot/Model/Hand");
  EXPECT_EQ(pointedAt(), "PutFuel");
  lay("Airport/Wing0/Fuel/Site/PutGroup/Put");
  EXPECT_EQ(pointedAt(), "PayCheckin");
  pay("Airport/Wing0/Zones/Checkin");
  EXPECT_EQ(pointedAt(), "PayPlane");
  pay("Airport/Wing0/Zones/Planes");
  EXPECT_EQ(pointedAt(), "Serve");
  lay("Airport/Wing0/Checkin/Counter/MoneyPile");
  EXPECT_EQ(pointedAt(), "SendOff");
  engine::GameObject& piece = lay("Airport/Wing0/Planes/MoneyPile");
  EXPECT_EQ(pointedAt(), "Collect");
  world->destroy(piece);
  EXPECT_EQ(pointedAt(), "");
  EXPECT_FALSE(guide().gameObject().activeSelf()) << "an empty queue switches the pointer off";
}

TEST_F(Tutorial, after_a_restart_no_step_is_asked_again_for_what_is_built) {
  struct Case {
    std::vector<const char*> paid;
    std::vector<std::string> left;
  };
  const Case cases[] = {
      {{"ori0"}, {"TakeFuel", "PutFuel", "PayCheckin", "PayPlane", "Serve", "SendOff", "Collect"}},
      {{"ori0", "cus0", "plane0"}, {"Serve", "SendOff", "Collect"}},
      {{"ori0", "cus0", "plane0", "ori1"}, {"SendOff", "Collect"}},
      {{"ori0", "cus0", "plane0", "ori1", "addPlane1"}, {}},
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
    start();
    EXPECT_EQ(queued(), c.left);
  }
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

// What the guide leads to once its queue is empty, in the shipped level: money on a pile, then a
// plane ready to send, then work that earns, then what the wallet can pay, then the nearest pad;
// the edge pointer follows the same choice. The HR shop's first opening is shown like the
// Manager's.
#include "guidance/guide_choice.h"

#include <gtest/gtest.h>

#include "core/level_up_manager.h"
#include "core/m_coin.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "guidance/edge_pointer.h"
#include "guidance/guide_step.h"
#include "player/player_move.h"
#include "player/target.h"
#include "support/game_fixture.h"
#include "unlocking/new_trigger.h"

using namespace game;

namespace {

class Choice : public testing_support::GameFixture {
 protected:
  void SetUp() override {
    start();
    for (const char* step : {"Fuel", "Serve", "SendOff", "Collect"}) world->prefs().setInt(GuideStep::DoneKey(step), 1);
    startBuilt();
    steps(5);
    // The pans of the pads that came up go first.
    for (int i = 0; i < 6000 && (PlayerMove::playerMove->LimitMove() || !PlayerMove::playerMove->cTarTrans.empty()); ++i) steps(1);
    PlayerMove::playerMove->target->tars.clear();
    PlayerMove::playerMove->gameObject().setPosition(at("Airport/Wing0/Start"));
    M_Coin::GetCoin(-M_Coin::Coin());
  }
  engine::GameObject& level() { return *M_Main::main->level->Instance(); }
  glm::vec3 at(const std::string& path) { return level().find(path)->position(); }
  AirportControl& wing(int w) {
    return *level().find("Airport/Wing" + std::to_string(w) + "/Planes")->getComponent<AirportControl>();
  }
  // Every wing's first plane fuelled and boarded: no work left anywhere.
  void noWork() {
    for (int w = 0; w < 3; ++w) {
      wing(w).FirstPlane()->oriNum = Airport::flyNeedOriNum;
      wing(w).isWaitCus = false;
    }
  }
  GuideChoice::Pick chosen() {
    steps(40);
    return GuideChoice::instance->Current();
  }
  static float apart(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }
};

TEST_F(Choice, money_then_a_plane_to_send_then_work_then_what_the_wallet_pays_then_the_nearest_pad) {
  using K = GuideChoice::Kind;
  // Planes with empty tanks and no worker: fuel them, at the nearest Get station.
  noWork();
  for (int w = 0; w < 3; ++w) wing(w).FirstPlane()->oriNum = 0;
  GuideChoice::Pick p = chosen();
  EXPECT_EQ(p.kind, K::work);
  EXPECT_LT(apart(p.at, at("Airport/Wing0/Fuel/Site/GetGroup/Get")), 1.0f);

  noWork();
  p = chosen();
  ASSERT_EQ(p.kind, K::pad) << "nothing to do and nothing affordable: the nearest pad";
  EXPECT_LT(apart(p.at, at("Airport/Wing0/Planes/PlaneZones/AddPlane1")), 1.0f);
  EXPECT_EQ(p.price, level().find("Airport/Wing0/Planes/PlaneZones/AddPlane1")->getComponent<NewTrigger>()->needMoney);

  // Coins for a shop upgrade but not the pad: the shop.
  const int upgrade = CheapestUpgrade(0, 0);
  ASSERT_GT(upgrade, 0);
  M_Coin::GetCoin(upgrade);
  p = chosen();
  EXPECT_EQ(p.kind, K::affordable);
  EXPECT_EQ(p.price, upgrade);

  wing(0).isWait = true;
  p = chosen();
  EXPECT_EQ(p.kind, K::send);
  EXPECT_LT(apart(p.at, wing(0).SendPoint()->position()), 0.1f);

  engine::GameObject& piece = world->createObject("Piece", level().find("Airport/Wing0/Checkin/Counter/MoneyPile"));
  p = chosen();
  EXPECT_EQ(p.kind, K::money) << "money waiting beats everything";
  EXPECT_LT(apart(p.at, at("Airport/Wing0/Checkin/Counter/MoneyPile")), 1.0f);
  world->destroy(piece);
  wing(0).isWait = false;

  // A hired worker fuels the planes: no fuel work for the player in that wing.
  noWork();
  wing(0).FirstPlane()->oriNum = 0;
  EXPECT_EQ(chosen().kind, K::work);
  LevelUpManager::SetLevel(LevelUpName::carrier, 0, 1);
  EXPECT_EQ(chosen().kind, K::affordable);
}

TEST_F(Choice, the_queue_goes_first_and_the_edge_pointer_follows_the_choice) {
  noWork();
  engine::GameObject& place = world->createObject("Place");
  Target& guide = *PlayerMove::playerMove->target;
  guide.ChangeTarget(&place, true);
  EXPECT_EQ(chosen().kind, GuideChoice::Kind::none);
  guide.ChangeTarget(&place, false);
  const GuideChoice::Pick p = chosen();
  ASSERT_EQ(p.kind, GuideChoice::Kind::pad);

  const EdgePointer& edge = *world->root(1)->find("Canvas/EdgePointer")->getComponent<EdgePointer>();
  // Far from the pad: pointed at, with its price.
  PlayerMove::playerMove->gameObject().setPosition(at("Airport/Wing0/Start") + glm::vec3(-30, 0, 0));
  steps(40);
  EXPECT_TRUE(edge.Shown());
  EXPECT_EQ(edge.Pointed(), p.zone.get());
  EXPECT_EQ(edge.gameObject().child(1)->child(0)->getComponent<engine::Text>()->text, std::to_string(p.price));
  // Fuel work has no price: the arrow alone.
  wing(0).FirstPlane()->oriNum = 0;
  PlayerMove::playerMove->gameObject().setPosition(at("Airport/Wing0/Fuel/Site/GetGroup/Get") + glm::vec3(-30, 0, 0));
  steps(40);
  EXPECT_TRUE(edge.Shown());
  EXPECT_EQ(edge.Pointed(), nullptr);
  EXPECT_FALSE(edge.gameObject().child(1)->activeSelf());
}

}  // namespace

class HrShop : public testing_support::GameFixture {};

TEST_F(HrShop, is_shown_the_first_time_it_opens_and_never_again) {
  start();
  test_support::markZonesPaid(*world, *M_Main::main->level->Instance(), [](const NewTrigger& z) {
    return z.buildType != BuildType::addPlane && z.buildType != BuildType::hr;
  });
  start();
  steps(5);
  engine::GameObject& level = *M_Main::main->level->Instance();
  NewTrigger& hr = *level.find("Airport/Wing0/Zones/HR")->getComponent<NewTrigger>();
  EXPECT_FALSE(world->prefs().hasKey("lookHR0"));
  PlayerMove::playerMove->cTarTrans.clear();
  hr.Unlocked();
  EXPECT_TRUE(world->prefs().hasKey("lookHR0"));
  ASSERT_FALSE(PlayerMove::playerMove->cTarTrans.empty()) << "the camera goes to look at the new shop";
  EXPECT_EQ(PlayerMove::playerMove->cTarTrans.back().get(), level.find("Airport/Wing0/Zones/HR/Built"));
  start();
  steps(5);
  engine::GameObject& again = *M_Main::main->level->Instance();
  const engine::GameObject* built = again.find("Airport/Wing0/Zones/HR/Built");
  again.find("Airport/Wing0/Zones/HR")->getComponent<NewTrigger>()->Unlocked();
  for (const auto& t : PlayerMove::playerMove->cTarTrans) EXPECT_NE(t.get(), built) << "seen once, never panned to again";
}

// A fresh install played by the bot, checked every second as a player would see it: the guide
// always shows the way (a step of the first steps, a plane to send, or, with its queue empty,
// what it chose: on screen, or the HUD's edge pointer points at it), and a step pointed at is
// never one whose goal is met already or cannot be met yet where it stands.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_start.h"
#include "app/modules.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "guidance/edge_pointer.h"
#include "guidance/guide_choice.h"
#include "guidance/guide_step.h"
#include "platform/visual.h"
#include "player/player_move.h"
#include "player/target.h"
#include "support/bot_game.h"
#include "support/scratch_folder.h"
#include "unlocking/new_trigger.h"

namespace {

using namespace game;

float apart(glm::vec3 a, glm::vec3 b) { return glm::distance(glm::vec2(a.x, a.z), glm::vec2(b.x, b.z)); }

// What is wrong with the step the guide points at, empty when nothing is.
std::string stepProblem(const engine::GameObject& place, const AirportControl& wing) {
  const GuideStep* step = place.getComponent<GuideStep>();
  if (!place.activeSelf()) return "a step switched off is still pointed at";
  if (!step) return "";  // a pay step (gone once paid) or a wing's send point
  if (step->Done()) return "its goal is met";
  WingParts parts = WingParts::Of(*const_cast<engine::GameObject*>(wing.gameObject().parent()));
  if (parts.FuelCounted() < 0) return "the plane it is about is not in service";
  if (apart(place.position(), wing.SendPoint()->position()) < 0.5f && !wing.isWait &&
      (parts.FuelCounted() < Airport::flyNeedOriNum || parts.Boarded() < AirportControl::flyNum))
    return "the plane it would send is not ready";
  return "";
}

TEST(WayToTheNextPad, every_second_of_a_fresh_install_the_guide_shows_a_way_that_can_be_taken) {
  constexpr int kFps = 50;
  constexpr int kMinutes = 14;  // wing 0 built and wing 1 begun
  test_support::ScratchFolder scratch;
  app::Autoplay bot;
  std::string error;
  auto world = test_support::startWithBot(bot, scratch.path(), error, static_cast<float>(kFps));
  ASSERT_TRUE(world) << error;
  const EdgePointer* edge = world->root(1)->find("Canvas/EdgePointer")->getComponent<EdgePointer>();
  ASSERT_NE(edge, nullptr);
  const AirportControl& wing0 =
      *M_Main::main->level->Instance()->find("Airport/Wing0/Planes")->getComponent<AirportControl>();

  std::vector<std::string> lost, wrong;
  int seconds = 0, pointedByEdge = 0, steps = 0, unlocks = 0;
  for (int s = 1; s <= kMinutes * 60; ++s) {
    for (int f = 0; f < kFps; ++f) world->step();
    const PlayerMove* pm = PlayerMove::playerMove;
    if (pm->LimitMove() || pm->Flying()) continue;  // a pan or a plane ride shows the way itself
    ++seconds;
    const Target* guide = pm->target.get();
    if (guide->gameObject().activeInHierarchy() && !guide->tars.empty()) {
      const engine::GameObject* front = guide->tars.front().get();
      if (!front) continue;  // dropped at the next frame
      if (front->getComponent<GuideStep>()) ++steps;
      if (const std::string why = stepProblem(*front, wing0); !why.empty())
        wrong.push_back(std::to_string(s) + " s: " + front->name() + ": " + why);
      continue;
    }
    const GuideChoice::Pick& pick = GuideChoice::instance->Current();
    if (pick.kind == GuideChoice::Kind::none) {
      lost.push_back(std::to_string(s) + " s: the guide chose nothing");
      continue;
    }
    const bool seen = EdgePointer::InView(*pm->mainCamera, pick.at, world->screenSize());
    pointedByEdge += edge->Shown();
    if (!seen && !edge->Shown()) lost.push_back(std::to_string(s) + " s: the choice is off screen, unpointed");
  }
  bot.finish();
  const auto report = bot.report();
  for (const auto& e : report["events"])
    if (e["event"] == "unlock") ++unlocks;
  EXPECT_GE(unlocks, 9) << "the bot should have built wing 0 and paid wing 1's first pad";
  EXPECT_GT(seconds, 300);
  // The bot starts with the fresh install's coins and buys the second plane within the first half
  // minute, which ends the first steps; until then they lead it.
  EXPECT_GT(steps, 0) << "the first steps were never pointed at";
  EXPECT_GT(pointedByEdge, 0) << "the edge pointer never had to show the way";
  EXPECT_EQ(lost, std::vector<std::string>{});
  EXPECT_EQ(wrong, std::vector<std::string>{});
  world.reset();
  app::resetGameStatics();
}

}  // namespace

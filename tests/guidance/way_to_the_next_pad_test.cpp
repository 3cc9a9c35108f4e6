// A fresh install played by the bot, checked every second as a player would see it: while a
// pad waits for coins, one is on screen, or the guide pointer or the HUD's edge pointer shows
// the way.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_start.h"
#include "app/modules.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "guidance/edge_pointer.h"
#include "guidance/target.h"
#include "platform/visual.h"
#include "player/player_move.h"
#include "support/scratch_folder.h"
#include "unlocking/new_trigger.h"
#include "support/bot_game.h"

namespace {

using namespace game;

TEST(WayToTheNextPad, every_second_of_a_fresh_install_a_payable_pad_is_in_view_or_pointed_at) {
  constexpr int kFps = 50;
  constexpr int kMinutes = 14;  // wing 0 built and wing 1 begun
  test_support::ScratchFolder scratch;
  app::Autoplay bot;
  std::string error;
  auto world = test_support::startWithBot(bot, scratch.path(), error, static_cast<float>(kFps));
  ASSERT_TRUE(world) << error;
  const EdgePointer* edge = world->root(1)->find("Canvas/EdgePointer")->getComponent<EdgePointer>();
  ASSERT_NE(edge, nullptr);

  std::vector<std::string> lost;
  int seconds = 0, pointedByEdge = 0, guided = 0, unlocks = 0;
  for (int s = 1; s <= kMinutes * 60; ++s) {
    for (int f = 0; f < kFps; ++f) world->step();
    const PlayerMove* pm = PlayerMove::playerMove;
    if (pm->LimitMove() || pm->Flying()) continue;  // a pan or a plane ride shows the way itself
    std::vector<const NewTrigger*> payable;
    for (const auto& z : NewTrigger::check.Zones())
      if (z && z->Payable()) payable.push_back(z.get());
    if (payable.empty()) continue;
    ++seconds;
    const glm::vec2 screen = world->screenSize();
    bool seen = false;
    for (const NewTrigger* z : payable) seen = seen || EdgePointer::InView(*pm->mainCamera, z->gameObject().position(), screen);
    const Target* guide = pm->target.get();
    const bool guiding = guide->gameObject().activeInHierarchy() && !guide->tars.empty() && guide->tars.front();
    const bool pointed = edge->Pointed() != nullptr;
    guided += guiding && !seen;
    pointedByEdge += pointed;
    if (!seen && !guiding && !pointed) lost.push_back(std::to_string(s) + " s: " + payable.front()->gameObject().path());
  }
  bot.finish();
  const auto report = bot.report();
  for (const auto& e : report["events"])
    if (e["event"] == "unlock") ++unlocks;
  EXPECT_GE(unlocks, 9) << "the bot should have built wing 0 and paid wing 1's first pad";
  EXPECT_GT(seconds, 300);
  EXPECT_GT(pointedByEdge, 0) << "the edge pointer never had to show the way";
  EXPECT_EQ(lost, std::vector<std::string>{});
  world.reset();
  app::resetGameStatics();
}

}  // namespace

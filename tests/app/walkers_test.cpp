// Nobody walks through the set: the bot plays each airport from where its third wing opens (the
// first two working, passengers queueing and hired workers carrying, the way between the wings
// walked again and again), and every few frames no walker's feet stand inside what a block
// covers: the player, the passengers, the workers. Nobody gets stuck either: the bot keeps paying
// and the passengers keep being checked in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/autoplay.h"
#include "app/game_start.h"
#include "app/modules.h"
#include "core/ui_manager.h"
#include "logistics/ai_worker.h"
#include "passengers/ai_cus.h"
#include "player/floor_area.h"
#include "player/player_move.h"
#include "support/bot_game.h"
#include "support/saved_states.h"
#include "support/scratch_folder.h"

namespace {

// Whether a floor point lies inside what the block covers (its box, not grown by the margin).
bool covers(const game::FloorBlock& b, glm::vec3 p) {
  const glm::vec3 local = glm::vec3(glm::inverse(b.gameObject().worldMatrix()) * glm::vec4(p.x, 0.0f, p.z, 1.0f));
  return std::abs(local.x) < 0.5f && std::abs(local.z) < 0.5f;
}

template <class F>
void eachObject(engine::GameObject& o, F&& fn) {
  fn(o);
  for (std::size_t i = 0; i < o.childCount(); ++i) eachObject(*o.child(i), fn);
}

}  // namespace

TEST(Walkers, nobody_walks_through_the_sets_blocks_and_nobody_gets_stuck) {
  for (const char* level : {"Level1", "Level2", "Level3"}) {
    SCOPED_TRACE(level);
    test_support::ScratchFolder scratch;
    ASSERT_TRUE(test_support::startFromSavedState(level, "ori4", scratch.path()));
    app::Autoplay bot;
    std::string error;
    auto world = test_support::startWithBot(bot, scratch.path(), error, 50.0f);
    ASSERT_TRUE(world) << error;
    std::vector<std::string> through, stuck;
    int walkersSeen = 0;
    // The player walked all through the last second yet never got away from where it began it:
    // held up by a block.
    glm::vec3 secondAgo = game::PlayerMove::playerMove->gameObject().position();
    bool walkedAllSecond = true;
    float farthest = 0.0f;
    for (int frame = 0; frame < 50 * 180; ++frame) {
      world->step();
      const engine::GameObject& player = game::PlayerMove::playerMove->gameObject();
      const game::PlayerMove* move = game::PlayerMove::playerMove;
      walkedAllSecond = walkedAllSecond && move->Moving() && !move->Flying() && !move->LimitMove() && !game::UI_Manager::InUI;
      farthest = std::max(farthest, glm::distance(player.position(), secondAgo));
      if (frame % 50 == 49) {
        if (walkedAllSecond && farthest < 0.3f && stuck.size() < 10)
          stuck.push_back("at (" + std::to_string(player.position().x) + ", " + std::to_string(player.position().z) + ") by frame " + std::to_string(frame));
        secondAgo = player.position();
        walkedAllSecond = true;
        farthest = 0.0f;
      }
      if (frame % 4 != 0) continue;
      std::vector<const game::FloorBlock*> blocks;
      std::vector<engine::GameObject*> walkers;
      for (std::size_t r = 0; r < world->rootCount(); ++r)
        eachObject(*world->root(r), [&](engine::GameObject& o) {
          if (!o.activeInHierarchy()) return;
          if (const auto* b = o.getComponent<game::FloorBlock>()) blocks.push_back(b);
          if (o.getComponent<game::AICus>() || o.getComponent<game::AIWorker>() || o.getComponent<game::PlayerMove>())
            walkers.push_back(&o);
        });
      walkersSeen = std::max(walkersSeen, static_cast<int>(walkers.size()));
      for (const engine::GameObject* w : walkers)
        for (const game::FloorBlock* b : blocks)
          if (covers(*b, w->position()) && through.size() < 10)
            through.push_back(w->path() + " in " + b->gameObject().path() + " at frame " + std::to_string(frame));
    }
    bot.finish();
    EXPECT_TRUE(through.empty()) << through.front();
    EXPECT_TRUE(stuck.empty()) << stuck.front();
    EXPECT_GT(walkersSeen, 5) << "passengers and workers were about";
    const auto report = bot.report();
    int rewards = 0;
    for (const auto& e : report["events"]) rewards += e["event"] == "unlock" || e["event"] == "purchase";
    EXPECT_GE(rewards, 1) << "the bot kept paying";
    int checkedIn = 0;
    for (const auto& [wing, n] : report["passengers_checked_in"].items()) checkedIn += n.get<int>();
    EXPECT_GT(checkedIn, 10) << "the passengers kept coming";
    world.reset();
    app::resetGameStatics();
  }
}

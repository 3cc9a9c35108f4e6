/*
 * Checks that a GameStatic can be used like the value it wraps and that resetGameStatics puts the
 * declared initial value back. The statics sit at namespace scope, so the tests share them and
 * rely on a reset to undo earlier writes. The second test reaches the same reset through
 * startGame, then changes level and expects the statics to stay.
 */
#include "platform/game_static.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/game_start.h"
#include "app/modules.h"
#include "core/game_context.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "platform/object.h"
#include "support/scratch_folder.h"

namespace {

struct Counter {
  int n = 0;
  void Add() { ++n; }
};

// Statics of every shape the game declares: a number, a flag, a pointer, a handle, a list and a
// class value, each with an initial value other than its type's default where it can have one.
engine::GameStatic<int> count{3};
engine::GameStatic<bool> flag{true};
engine::GameStatic<Counter*> current{nullptr};
engine::GameStatic<engine::Ref<engine::GameObject>> held;
engine::GameStatic<std::vector<std::string>> names{std::vector<std::string>{"a"}};
engine::GameStatic<Counter> counter;

TEST(GameStatic, reads_and_writes_like_its_value_and_a_reset_gives_back_the_initial_one) {
  Counter c;
  count = 7;
  ++count;
  // 7 + 1 + 2 gives the 10 expected below.
  count += 2;
  flag = false;
  current = &c;
  current->Add();
  names.push_back("b");
  counter.Add();
  EXPECT_EQ(count, 10);
  EXPECT_FALSE(flag);
  EXPECT_EQ(c.n, 1);
  EXPECT_EQ(names.size(), 2u);
  EXPECT_EQ(counter.n, 1);
  int plain = count;
  EXPECT_EQ(plain, 10);

  engine::resetGameStatics();
  EXPECT_EQ(count, 3);
  EXPECT_TRUE(flag);
  EXPECT_EQ(current, nullptr);
  EXPECT_FALSE(held);
  // The cast picks the conversion to the wrapped vector, so two vectors are compared.
  EXPECT_EQ(static_cast<const std::vector<std::string>&>(names), std::vector<std::string>{"a"});
  EXPECT_EQ(counter.n, 0);
}

TEST(GameStatic, a_new_game_resets_every_one_and_a_level_change_keeps_them) {
  test_support::ScratchFolder scratch;
  app::GameConfig config;
  config.dataDir = scratch.path();
  config.headless = true;
  std::string error;
  count = 11;
  auto world = app::startGame(config, error);
  ASSERT_TRUE(world) << error;
  EXPECT_EQ(count, 3) << "a new game starts from the initial values";
  ASSERT_NE(game::M_Main::main, nullptr);
  world->step();
  // 12 differs from the initial 3, so a reset during the level change would show.
  count = 12;
  game::M_Level::NextLevel();
  // Several steps, so that work a level change leaves to later frames is covered too.
  for (int i = 0; i < 3; ++i) world->step();
  EXPECT_EQ(count, 12) << "a level change is not a new game";
  world.reset();
  app::resetGameStatics();
}

TEST(GameStatic, the_game_asks_for_its_world_only_while_it_has_one) {
  app::resetGameStatics();
  EXPECT_THROW(game::World(), std::logic_error);
}

}  // namespace

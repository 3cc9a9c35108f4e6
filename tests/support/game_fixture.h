// A headless game world on a scratch data folder: the root scene loaded, stepped at 60 frames
// per second with 0.02 s physics steps, like a phone would run it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>

#include "app/game_start.h"
#include "app/modules.h"
#include "core/game_context.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "support/zones.h"
#include "support/scratch_folder.h"

namespace testing_support {

namespace fs = std::filesystem;

using test_support::readBytes;

class GameFixture : public ::testing::Test {
 protected:
  void TearDown() override {
    world.reset();
    app::resetGameStatics();
  }

  // Starts (or restarts) the game on the same data folder, like launching the app again.
  engine::World& start(engine::InputSource* input = nullptr) {
    if (world) {
      world->prefs().flush();
      world.reset();
    }
    app::GameConfig c;
    c.dataDir = data;
    c.resourceDir = resources;
    c.input = input;
    c.fps = fps;
    c.wallClockStart = wallClock;
    std::string error;
    world = app::startGame(c, error);
    if (!world) {
      ADD_FAILURE() << error;
      throw std::runtime_error(error);
    }
    return *world;
  }

  // Starts the game on a data folder in which every unlock zone of the level is paid (addPlane
  // zones only when asked), the way a player's folder looks once the airport is built. The
  // zones rebuild it in the first frame, whose first-frame pass also starts what they build.
  engine::World& startBuilt(bool addPlanes = false, engine::InputSource* input = nullptr) {
    start(input);
    if (engine::GameObject* level = game::M_Main::main->level->Instance())
      test_support::markZonesPaid(*world, *level, addPlanes);
    return start(input);
  }

  void steps(int frames) {
    for (int i = 0; i < frames; ++i) world->step();
  }

  bool logHas(const std::string& needle) const {
    for (const auto& l : world->log().lines())
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }

  test_support::ScratchFolder scratch;
  fs::path data = scratch.path();
  fs::path resources;  // the game's resources folder; empty: the shipped one
  float fps = 60.0f;  // 50 gives one physics step per frame
  std::optional<std::int64_t> wallClock;  // Unix seconds at the next start; none: no wall clock
  std::unique_ptr<engine::World> world;
};

}  // namespace testing_support

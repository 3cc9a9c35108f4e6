// A headless game world on a scratch data folder: the root scene loaded, stepped at 60 frames
// per second with 0.02 s physics steps, like a phone would run it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/game_context.h"
#include "core/register.h"

namespace testing_support {

namespace fs = std::filesystem;

inline fs::path scratchDir(const std::string& tag) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path d = fs::temp_directory_path() /
               ("airport_" + tag + "_" + std::to_string(::getpid()) + "_" + info->test_suite_name() + "_" + info->name());
  fs::remove_all(d);
  fs::create_directories(d);
  return d;
}

inline std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class GameFixture : public ::testing::Test {
 protected:
  void SetUp() override { data = scratchDir("game"); }
  void TearDown() override {
    world.reset();
    game::ResetGameStatics();
    fs::remove_all(data);
  }

  // Starts (or restarts) the game on the same data folder, like launching the app again.
  engine::World& start(engine::InputSource* input = nullptr) {
    if (world) {
      world->prefs().flush();
      world.reset();
    }
    game::ResetGameStatics();
    engine::WorldConfig c;
    c.dataDir = data;
    world = std::make_unique<engine::World>(c);
    world->setInputSource(input);
    game::registerGameComponents(world->registry());
    game::GameContext::world = world.get();
    auto issues = world->resources().loadScene(world->resources().dir() / "scenes" / "main.json");
    for (auto& i : issues) ADD_FAILURE() << i.format();
    return *world;
  }

  void steps(int frames) {
    for (int i = 0; i < frames; ++i) world->step();
  }

  bool logHas(const std::string& needle) const {
    for (const auto& l : world->log().lines())
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }

  fs::path data;
  std::unique_ptr<engine::World> world;
};

}  // namespace testing_support

// A headless game on a data folder, played by the bot from its first frame.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/autoplay.h"
#include "app/game_start.h"

namespace test_support {

// Null, with `error` saying why, if the game does not start. The bot watches from the first
// frame, which has been stepped.
inline std::unique_ptr<engine::World> startWithBot(app::Autoplay& bot, const std::filesystem::path& dataDir,
                                                   std::string& error, float fps = 60.0f) {
  app::GameConfig config;
  config.dataDir = dataDir;
  config.input = &bot;
  config.fps = fps;
  auto world = app::startGame(config, error);
  if (!world) return world;
  world->step();
  bot.attach(*world);
  return world;
}

}  // namespace test_support

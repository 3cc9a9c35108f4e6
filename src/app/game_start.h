// Starting a game: one function that every host (the desktop app, tests, benchmarks, the web
// page) uses, so that a run always begins the same way: fresh statics, a new world on the data
// folder, every module's kinds registered, the scene loaded.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <optional>
#include <string>

#include "platform/world.h"

namespace app {

struct GameConfig {
  bool headless = true;                // headless runs keep the log quiet on stderr
  std::filesystem::path scene;         // empty: the game's root scene
  std::filesystem::path dataDir;       // empty: the per-user data folder
  engine::Storage* storage = nullptr;  // where saves become durable; null: POSIX files. Not owned
  std::filesystem::path resourceDir;   // empty: found at run time (findResourceDir)
  unsigned seed = 1;
  engine::InputSource* input = nullptr;  // not owned; must outlive the world
  float fps = 60.0f;                   // frame length of step() without an argument
  float physicsStep = 0.02f;
  glm::ivec2 screen{1080, 1920};
  bool developerKeys = true;  // C, P and O (a web page turns them off unless asked)
  bool systemWallClock = false;                // see engine::WorldConfig
  std::optional<std::int64_t> wallClockStart;
};

// Starts a game. The previous game's world must be gone first: the game's statics belong to one
// world at a time. Null, with the reason in `error`, when the data folder cannot be made, the
// scene has problems or its level is refused; nothing is played then.
std::unique_ptr<engine::World> startGame(const GameConfig& config, std::string& error);

// Why the game has no level in play (its level template was refused or is missing), or empty.
// A scene without the game's root (a test or look scene) has none to miss.
std::string levelProblem(engine::World& world);

// The root scene inside a resources folder.
std::filesystem::path rootScene(const std::filesystem::path& resourceDir);

}  // namespace app

/*
 * Builds the world a host plays in from its GameConfig. startGame settles the folders, resets the
 * statics, creates the world and registers the component kinds, then loads the scene and asks
 * levelProblem whether a level came of it. A failure after the world exists destroys it and resets
 * the statics again, so that the caller gets a null and a reason.
 */
#include "app/game_start.h"

#include "app/modules.h"
#include "app/saved_keys.h"
#include "audio/synth.h"
#include "core/game_context.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/resources.h"

namespace app {

std::filesystem::path rootScene(const std::filesystem::path& resourceDir) {
  return resourceDir / "scenes" / "main.json";
}

std::string levelProblem(engine::World& world) {
  const game::M_Main* main = game::M_Main::main;
  // Without a game root, or when the context points at another world, there is nothing to judge
  // and the answer is empty.
  if (!main || game::GameContext::world != &world) return {};
  const game::M_Level* level = main->level.get();
  if (level && level->Instance()) return {};
  // The message names the template by the level's name followed by this index, which can differ
  // from the level number given before it.
  const int n = game::M_Level::LoadIndex(game::M_Level::Level(), game::M_Level::teachCount, game::M_Level::loopCount);
  return "level " + std::to_string(game::M_Level::Level()) + ": its template \"" +
         (level ? level->levelName : std::string()) + std::to_string(n) + "\" could not be played (see the log)";
}

std::unique_ptr<engine::World> startGame(const GameConfig& config, std::string& error) {
  engine::WorldConfig wc;
  wc.physicsStep = config.physicsStep;
  // fps is a divisor here, so it must not be zero.
  wc.frameDuration = 1.0f / config.fps;
  wc.screenSize = config.screen;
  wc.dataDir = config.dataDir.empty() ? engine::defaultDataDir() : config.dataDir;
  wc.storage = config.storage;
  wc.prefsRules = &savedKeyRule;
  wc.resourceDir = config.resourceDir.empty() ? engine::findResourceDir() : config.resourceDir;
  wc.seed = config.seed;
  wc.developerKeys = config.developerKeys;
  wc.systemWallClock = config.systemWallClock;
  wc.wallClockStart = config.wallClockStart;
  // Comes before the data folder is created, so a start that fails here has not made one.
  if (wc.resourceDir.empty()) {
    error = "cannot find the game's resources folder (beside the program, in ../share/airport, "
            "or given with --resources DIR)";
    return nullptr;
  }
  // With an error code the call reports failure instead of throwing; a folder that already exists
  // is no error.
  std::error_code ec;
  std::filesystem::create_directories(wc.dataDir, ec);
  if (ec) {
    error = "cannot create the data folder " + wc.dataDir.string() + ": " + ec.message();
    return nullptr;
  }
  resetGameStatics();
  auto world = std::make_unique<engine::World>(wc);
  world->log().setEcho(!config.headless);
  world->setInputSource(config.input);
  registerGameKinds(world->registry());
  audio::styleSounds(world->audio());
  // The game root sets this too; a scene without one (a look or benchmark scene that places the
  // game's templates) would otherwise leave the managers without a world.
  game::GameContext::world = world.get();
  const auto scene = config.scene.empty() ? rootScene(wc.resourceDir) : config.scene;
  const auto issues = world->resources().loadScene(scene);
  if (!issues.empty()) {
    error.clear();
    for (const auto& i : issues) error += i.format() + "\n";
    error += "the scene " + scene.string() + " has problems; nothing was saved";
    // The world goes before the statics, the same order as between two games.
    world.reset();
    resetGameStatics();
    return nullptr;
  }
  // A refused level would leave an empty airport to play on; it is a level problem like the
  // scene's, reported with what the loader logged about it.
  if (auto problem = levelProblem(*world); !problem.empty()) {
    // The log belongs to the world, so its lines are copied into error before the world is
    // destroyed.
    error.clear();
    for (const auto& line : world->log().lines()) error += line + "\n";
    error += problem;
    world.reset();
    resetGameStatics();
    return nullptr;
  }
  return world;
}

}  // namespace app

// The app shell: the command line, and the runs it starts: a headless run of N frames (tests,
// benchmarks, level checks), the level checker, and the windowed game.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "app/game_start.h"
#include "platform/world.h"

namespace app {

// Exit codes of a run besides 0 (the README lists them): 1 a level file, the scene or its level has
// problems, or a file asked for could not be written at the end; 3 the bot's books do not
// balance; 128 + N a headless run stopped by signal N (SIGHUP, SIGINT, SIGTERM) after saving.
constexpr int kExitUsage = 2;     // a bad flag, an unreadable input file, an output path that cannot be written
constexpr int kExitNotSaved = 4;  // the run's final save failed: its progress is lost
constexpr int kExitFolderInUse = 5;  // another game holds the data folder: nothing was written to it

constexpr float kMaxFps = 1000.0f;  // the highest --fps

struct Options {
  bool headless = false;
  long long frames = 0;  // 0 in a window: play until closed
  float fps = 60.0f;
  float physicsStep = 0.02f;
  glm::ivec2 screen{1080, 1920};
  bool screenGiven = false;  // --screen was on the command line: a window opens at that size
  std::filesystem::path dataDir;  // empty: the per-user data folder
  unsigned seed = 1;
  std::filesystem::path input;
  std::filesystem::path dump;
  std::filesystem::path record;  // write the session's input and frame durations here at exit
  std::filesystem::path scene;  // empty: the game's root scene
  std::filesystem::path resources;  // empty: found at run time
  std::filesystem::path screenshot;
  std::filesystem::path audioOut;  // write the game's mix here, in step with game time (WAV)
  bool fullscreen = false;
  bool mute = false;  // no sound at all this run (headless runs are silent anyway)
  bool overview = false;  // draw through the level's OverviewCamera (a developer view of the whole airport)
  std::string quality = "auto";  // auto, low, medium or high: how the window draws (see render::Quality)
  bool autoplay = false;  // the bot plays (headless)
  double minutes = 0.0;   // of game time, for --autoplay
  bool stay = false;      // --autoplay: the bot never presses GO for the next airport
  std::vector<unsigned> seeds;  // --autoplay once per seed, each in its own folder, and a summary
  std::filesystem::path report;
  // With --autoplay: once the bot sees one of these zones (by save key) unlocked, the store is
  // saved and the data folder copied to saves/KEY, a saved state tests can start from.
  std::vector<std::string> saveAfter;
  std::filesystem::path saves;
  std::vector<std::filesystem::path> checkLevel;
};

// Parses the command line. On a bad flag it prints the reason and returns the exit code in
// `exitCode` with no options.
std::optional<Options> parseOptions(int argc, char** argv, int& exitCode);

// The game a run of these options starts.
GameConfig gameConfig(const Options& options, engine::InputSource* input);

// The dump a run writes at exit: preferences, frames, time, haptic pulses, log, resources and
// the scene (each object with its component kinds).
nlohmann::json dumpWorld(engine::World& world);
// The dump as the file holds it; bytes that are not UTF-8 (a log line quoting a damaged file)
// are written as U+FFFD.
std::string dumpText(engine::World& world);

// --overview: switches on the level's OverviewCamera (off in level data), which then draws the
// world: it has the lowest depth. False, with a message, when the level has none.
bool showOverview(engine::World& world);

int runHeadless(const Options& options);
// The bot plays `minutes` of game time and writes its report (and an SVG chart beside it); exits
// 3 when its books do not balance. With seeds, once per seed, each from the folder seed-N under
// the data folder into the report path's stem + "-seedN.json", then the summary of all runs at
// the report path (JSON), its table beside it (.md) and one chart of all runs (.svg).
int runAutoplay(const Options& options);
int runWindowed(const Options& options);
int checkLevels(const std::vector<std::filesystem::path>& files, const std::filesystem::path& resources = {});
int run(int argc, char** argv);

}  // namespace app

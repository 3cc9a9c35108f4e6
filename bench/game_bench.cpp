// One headless frame of the game as it starts: the root scene with level 1 loaded, saving into
// a scratch folder so a benchmark never touches a player's saves.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/game_start.h"
#include "app/modules.h"
#include "built_game.h"

static void BM_GameFrame(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / ("airport-bench-" + std::to_string(getpid()));
  app::GameConfig config;
  config.dataDir = data;
  std::string error;
  auto world = bench::withLevel(app::startGame(config, error), error);
  if (!world) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) world->step();
  world.reset();
  app::resetGameStatics();
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_GameFrame);

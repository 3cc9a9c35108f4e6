// A frame of wing 0's fuel site at its top levels (fastest belt, biggest piles, a worker carrying
// three), running in the shipped level, beside an empty world's frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/game_start.h"
#include "app/modules.h"
#include "platform/world.h"

static void BM_EmptyFrame(benchmark::State& state) {
  engine::World world;
  for (auto _ : state) world.step();
}
BENCHMARK(BM_EmptyFrame);

static void BM_FuelSiteFrame(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / ("airport-bench-fuel-" + std::to_string(getpid()));
  std::filesystem::create_directories(data);
  app::GameConfig config;
  config.dataDir = data;
  std::string error;
  {
    // Top levels in the store before the start, as a saved game would have them.
    auto world = app::startGame(config, error);
    if (!world) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (const char* key : {"oilSpeed0", "oilCapacity0", "carrier0", "capacity0"}) world->prefs().setInt(key, 3);
    world->prefs().flush();
  }
  app::resetGameStatics();
  auto world = app::startGame(config, error);
  if (!world) {
    state.SkipWithError(error.c_str());
    return;
  }
  // A minute of play: the piles fill and the worker is on its rounds.
  for (int i = 0; i < 3600; ++i) world->step();
  for (auto _ : state) world->step();
  world.reset();
  app::resetGameStatics();
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_FuelSiteFrame);

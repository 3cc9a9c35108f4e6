// A frame of wing 0's fuel site at its top levels (fastest belt, biggest piles, a worker carrying
// three), running in the shipped level, beside an empty world's frame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/game_start.h"
#include "app/modules.h"
#include "built_game.h"
#include "core/level_up_manager.h"
#include "logistics/conveyor.h"
#include "platform/world.h"

static void BM_EmptyFrame(benchmark::State& state) {
  engine::World world;
  for (auto _ : state) world.step();
}
BENCHMARK(BM_EmptyFrame);

static void BM_FuelSiteFrame(benchmark::State& state) {
  const auto data = std::filesystem::temp_directory_path() / ("airport-bench-fuel-" + std::to_string(getpid()));
  app::GameConfig config;
  config.dataDir = data;
  std::string error;
  // Only the fuel site's own zone is paid: the rest of the airport stays hidden.
  auto world = bench::startBuilt(config, error, [](const game::NewTrigger& z) { return z.buildType == game::BuildType::ori && z.typeNum == 0; }, false);
  if (!world) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto kind : {game::LevelUpName::oilSpeed, game::LevelUpName::oilCapacity, game::LevelUpName::carrier,
                    game::LevelUpName::capacity})
    game::LevelUpManager::SetLevel(kind, 0, 3);
  // A minute of play: the piles fill and the worker is on its rounds.
  for (int i = 0; i < 3600; ++i) world->step();
  if (!bench::anyActive<game::Conveyor>(*game::M_Main::main->level->Instance())) {
    state.SkipWithError("the fuel site was not built");
    return;
  }
  for (auto _ : state) world->step();
  world.reset();
  app::resetGameStatics();
  std::filesystem::remove_all(data);
}
BENCHMARK(BM_FuelSiteFrame);

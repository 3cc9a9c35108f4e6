// One headless frame of the game as it starts: the root scene with level 1 loaded.
#include <benchmark/benchmark.h>

#include "core/game_context.h"
#include "core/register.h"

static void BM_GameFrame(benchmark::State& state) {
  game::ResetGameStatics();
  engine::World world;
  game::registerGameComponents(world.registry());
  if (!world.resources().loadScene(world.resources().dir() / "scenes" / "main.json").empty()) {
    state.SkipWithError("the root scene has problems");
    return;
  }
  for (auto _ : state) world.step();
  game::ResetGameStatics();
}
BENCHMARK(BM_GameFrame);

#include <benchmark/benchmark.h>

#include "platform/world.h"

// A frame of a scene with a few thousand objects, each with a do-nothing component.
static void BM_WorldFrame(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < state.range(0); ++i) {
    auto& o = world.createObject("O" + std::to_string(i));
    o.addComponent<engine::Component>();
  }
  for (auto _ : state) world.step();
}
BENCHMARK(BM_WorldFrame)->Arg(1000)->Arg(5000);

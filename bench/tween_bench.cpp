// Frame cost of the tweening engine at the game's reserved capacity.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/tween.h"

namespace {

constexpr int kTweens = 3000;
constexpr float kFrame = 1.0f / 60.0f;

// 3000 endless float tweens: the engine's own overhead per tween.
void BM_TweenUpdate_3000_values(benchmark::State& state) {
  engine::TweenEngine tweens;
  tweens.reserve(kTweens, 200);
  std::vector<float> values(kTweens, 0.0f);
  for (int i = 0; i < kTweens; ++i)
    tweens.value(0.0f, 1.0f, 0.5f + 0.001f * i, [&values, i](float x) { values[i] = x; })
        .setLoops(-1, engine::LoopMode::Yoyo);
  tweens.update(kFrame);
  for (auto _ : state) {
    tweens.update(kFrame);
    benchmark::DoNotOptimize(values.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenUpdate_3000_values);

// 3000 tweens of every kind, as a busy level has them: moves, rotations, arcs and timers.
void BM_TweenUpdate_3000_mixed(benchmark::State& state) {
  engine::TweenEngine tweens;
  tweens.reserve(kTweens, 200);
  std::vector<glm::vec3> positions(kTweens, glm::vec3(0.0f));
  std::vector<glm::quat> rotations(kTweens, glm::quat(1, 0, 0, 0));
  for (int i = 0; i < kTweens; ++i) {
    const float duration = 1.0f + 0.001f * i;
    switch (i % 4) {
      case 0:
        tweens.value(glm::vec3(0), glm::vec3(1, 2, 3), duration,
                     [&positions, i](glm::vec3 p) { positions[i] = p; })
            .setLoops(-1, engine::LoopMode::Yoyo);
        break;
      case 1:
        tweens.eulerRotation(glm::vec3(0), glm::vec3(0, 270, 0), duration,
                             [&rotations, i](glm::quat q) { rotations[i] = q; })
            .setLoops(-1);
        break;
      case 2:
        tweens.path(glm::vec3(0), {{1, 2, 0}, {2, 0, 0}}, duration, engine::PathType::CatmullRom,
                    [&positions, i](glm::vec3 p) { positions[i] = p; })
            .setLoops(-1);
        break;
      default:
        tweens.timer(duration).setLoops(-1);
        break;
    }
  }
  tweens.update(kFrame);
  for (auto _ : state) {
    tweens.update(kFrame);
    benchmark::DoNotOptimize(positions.data());
    benchmark::DoNotOptimize(rotations.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kTweens);
}
BENCHMARK(BM_TweenUpdate_3000_mixed);

}  // namespace

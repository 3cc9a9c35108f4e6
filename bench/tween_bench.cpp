// Frame cost of the tweening engine: a busy level's worth of tweens, and 64k running float
// tweens set against a plain loop doing the same work (advance a clock, ease, store) over flat
// arrays, timed side by side in the same run so the ratio holds on a noisy machine. Heap
// allocations made inside the timed frames are counted and reported per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "platform/tween.h"

namespace {

std::atomic<long long> gAllocations{0};

}  // namespace

// Every ordinary heap allocation of the process goes through here, so a frame that allocates
// shows up in the counters. (GCC sees the replaced new and delete meet malloc and free and takes
// them for a mismatch.)
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void* operator new(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return ::operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kTweens = 3000;
constexpr int kRunning = 64 * 1024;
constexpr int kOneShotsPerFrame = kRunning / 60;  // one-second tweens: 64k alive at any time
constexpr float kFrame = 1.0f / 60.0f;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// What the benchmark's tweens do per frame, written as directly as it can be: each value's
// clock moves on and loops at the end, and the value is the eased progress (all of them go from
// 0 to 1) along the engine's default ease, OutQuad, written out in the loop so the compiler
// can keep it there, as a hand-written loop would.
struct PlainLoop {
  std::vector<float> elapsed, duration, values;

  explicit PlainLoop(int n) : elapsed(n, 0.0f), duration(n), values(n, 0.0f) {
    for (int i = 0; i < n; ++i) duration[i] = 0.5f + 1e-5f * static_cast<float>(i);
  }
  void update(float dt) {
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < n; ++i) {
      float t = elapsed[i] + dt;
      if (t >= duration[i]) t -= duration[i];
      elapsed[i] = t;
      const float u = t / duration[i];
      values[i] = u * (2.0f - u);
    }
  }
};

// Times `engineFrame` and the plain loop alternately, frame by frame, and reports both and
// their ratio. The benchmark's own time is the engine's.
template <class Frame>
void raceThePlainLoop(benchmark::State& state, Frame&& engineFrame) {
  PlainLoop plain(kRunning);
  double engineSeconds = 0.0, plainSeconds = 0.0;
  long long allocations = 0;
  for (auto _ : state) {
    auto start = Clock::now();
    plain.update(kFrame);
    benchmark::DoNotOptimize(plain.values.data());
    benchmark::ClobberMemory();
    plainSeconds += secondsSince(start);

    const long long before = gAllocations.load(std::memory_order_relaxed);
    start = Clock::now();
    engineFrame();
    benchmark::ClobberMemory();
    const double s = secondsSince(start);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
    engineSeconds += s;
    state.SetIterationTime(s);
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["engine_us"] = engineSeconds / frames * 1e6;
  state.counters["plain_us"] = plainSeconds / frames * 1e6;
  state.counters["x_plain"] = engineSeconds / plainSeconds;
  state.counters["allocs_per_frame"] = static_cast<double>(allocations) / frames;
}

// 64k endless float tweens, each with its own setter into a flat array.
void BM_Tween64kRunning(benchmark::State& state) {
  engine::TweenEngine tweens;
  tweens.reserve(kRunning, 200);
  std::vector<float> values(kRunning, 0.0f);
  for (int i = 0; i < kRunning; ++i)
    tweens.value(0.0f, 1.0f, 0.5f + 1e-5f * static_cast<float>(i), [&values, i](float x) { values[i] = x; })
        .setLoops(-1);
  tweens.update(kFrame);
  raceThePlainLoop(state, [&] {
    tweens.update(kFrame);
    benchmark::DoNotOptimize(values.data());
  });
  state.counters["running"] = static_cast<double>(tweens.activeCount());
}
BENCHMARK(BM_Tween64kRunning)->UseManualTime()->Unit(benchmark::kMicrosecond);

// One-shot one-second tweens: 64k/60 new ones a frame, as many finishing, about 64k running.
void BM_Tween64kOneShots(benchmark::State& state) {
  engine::TweenEngine tweens;
  tweens.reserve(kRunning + kOneShotsPerFrame, 200);
  std::vector<float> values(kRunning + kOneShotsPerFrame, 0.0f);
  int next = 0;
  const auto spawn = [&] {
    for (int k = 0; k < kOneShotsPerFrame; ++k) {
      float* v = &values[static_cast<std::size_t>(next)];
      next = (next + 1) % static_cast<int>(values.size());
      tweens.value(0.0f, 1.0f, 1.0f, [v](float x) { *v = x; });
    }
  };
  for (int f = 0; f < 70; ++f) {  // past the first completions: a steady state
    spawn();
    tweens.update(kFrame);
  }
  raceThePlainLoop(state, [&] {
    spawn();
    tweens.update(kFrame);
    benchmark::DoNotOptimize(values.data());
  });
  state.counters["running"] = static_cast<double>(tweens.activeCount());
}
BENCHMARK(BM_Tween64kOneShots)->UseManualTime()->Unit(benchmark::kMicrosecond);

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

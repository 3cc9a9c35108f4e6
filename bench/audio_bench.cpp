// What sound costs: making every sound and the music at start (at once, and a piece a frame as
// the page makes them: its longest piece must fit well inside a frame), one busy frame of the
// audio service (a payment run's ticks, pickups, a take-off, the music and three belts) on the
// recording device, as the headless game runs it, and the mix of a busy second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "audio/synth.h"
#include "platform/audio.h"
#include "platform/audio_mixer.h"

namespace {

void BM_MakeAllSounds(benchmark::State& state) {
  for (auto _ : state) {
    auto clips = audio::makeAll();
    benchmark::DoNotOptimize(clips.data());
  }
}
BENCHMARK(BM_MakeAllSounds)->Unit(benchmark::kMillisecond)->Iterations(3);

// The page's way: a few milliseconds a frame. The counters: frames it takes and the longest one.
void BM_MakeSoundsPieceByPiece(benchmark::State& state) {
  constexpr double kBudgetMs = 6.0;  // as host/openal_audio.cpp gives it on the page
  double longest = 0.0;
  int frames = 0;
  for (auto _ : state) {
    audio::ClipMaker maker;
    frames = 0;
    for (bool done = false; !done; ++frames) {
      const auto began = std::chrono::steady_clock::now();
      done = maker.step(kBudgetMs);
      longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count());
    }
    benchmark::DoNotOptimize(maker.take().data());
  }
  state.counters["frames"] = frames;
  state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_MakeSoundsPieceByPiece)->Unit(benchmark::kMillisecond)->Iterations(3);

// A second of a busy mix: sixteen one-shots and two loops through the master limiter.
void BM_MixSecond(benchmark::State& state) {
  engine::Mixer mixer(audio::makeAll());
  std::vector<float> out(2 * 1024);
  const int clips = static_cast<int>(mixer.clips().size());
  for (auto _ : state) {
    for (int v = 0; v < 18; ++v) mixer.start(v, v % clips, 0.3f, 1.0f + 0.02f * v, -0.5f + 0.05f * v, v >= 16);
    for (int i = 0; i < engine::Mixer::kRate / 1024; ++i) mixer.render(out.data(), 1024);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MixSecond)->Unit(benchmark::kMillisecond);

void BM_AudioBusyFrame(benchmark::State& state) {
  engine::Audio audio;
  audio.setListener({0, 10, -7}, {1, 0, 0});
  const auto music = audio.startLoop("music", engine::AudioBus::Music);
  engine::Audio::LoopId belts[3];
  for (auto& b : belts) b = audio.startLoop("belt_hum", engine::AudioBus::Effects);
  const char* names[] = {"coin_tick", "coin_collect", "barrel_pick", "barrel_drop", "checkin_done", "plane_takeoff"};
  double now = 0.0;
  int frame = 0;
  for (auto _ : state) {
    audio.holdLoop(music, 1.0f);
    for (int i = 0; i < 3; ++i) audio.holdLoopAt(belts[i], {24.0f * i, 0, 10}, 0.5f, 2.5f);
    for (int i = 0; i < 20; ++i) audio.play("coin_tick", 0.6f, 1.0f + 0.01f * i);  // merge into one
    audio.playAt(names[frame % 6], {3.0f * (frame % 7), 0, 5}, 0.8f);
    now += 1.0 / 60.0;
    audio.update(now, 1.0f / 60.0f);
    ++frame;
  }
  state.counters["voices"] = audio.voicesInUse();
}
BENCHMARK(BM_AudioBusyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

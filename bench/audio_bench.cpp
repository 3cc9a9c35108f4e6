// What sound costs: making every sound and the music at start, and one busy frame of the audio
// service (a payment run's ticks, pickups, a take-off, the music and three belts) on the
// recording device, as the headless game runs it.
#include <benchmark/benchmark.h>

#include <string>

#include "audio/synth.h"
#include "platform/audio.h"

namespace {

void BM_MakeAllSounds(benchmark::State& state) {
  for (auto _ : state) {
    auto clips = audio::makeAll();
    benchmark::DoNotOptimize(clips.data());
  }
}
BENCHMARK(BM_MakeAllSounds)->Unit(benchmark::kMillisecond)->Iterations(3);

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

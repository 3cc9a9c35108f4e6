// The game's own mix: the master limiter holds a loud mix under its true-peak ceiling and leaves
// a quiet one untouched; loops fade in and stopped voices fade out without a click; voices
// resample by pitch; bad indexes do nothing; game-time rendering makes exactly the frames of
// game time; and the WAV file says what it holds.
#include "platform/audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "audio/loudness.h"
#include "support/scratch_folder.h"

namespace {

using engine::AudioClip;
using engine::Mixer;

constexpr double kPi = 3.14159265358979323846;

AudioClip sine(const std::string& name, double hz, double amplitude, double seconds, bool loop = false) {
  AudioClip c;
  c.name = name;
  c.rate = 32000;
  c.loop = loop;
  c.samples.resize(static_cast<std::size_t>(seconds * c.rate));
  for (std::size_t i = 0; i < c.samples.size(); ++i)
    c.samples[i] = static_cast<std::int16_t>(std::lround(32767.0 * amplitude * std::sin(2.0 * kPi * hz * static_cast<double>(i) / c.rate)));
  return c;
}

AudioClip level(const std::string& name, double value, double seconds, bool loop) {
  AudioClip c;
  c.name = name;
  c.rate = 32000;
  c.loop = loop;
  c.samples.assign(static_cast<std::size_t>(seconds * c.rate), static_cast<std::int16_t>(std::lround(32767.0 * value)));
  return c;
}

std::vector<float> render(Mixer& m, double seconds) {
  std::vector<float> out(static_cast<std::size_t>(2 * seconds * Mixer::kRate));
  m.render(out.data(), static_cast<int>(out.size() / 2));
  return out;
}

float peakOf(const std::vector<float>& v) {
  float p = 0.0f;
  for (float s : v) p = std::max(p, std::abs(s));
  return p;
}

TEST(Mixer, the_limiter_holds_a_loud_mix_under_the_ceiling_and_lets_a_quiet_one_through) {
  struct Case {
    const char* what;
    float gain;
    int voices;
    bool limits;
  };
  const Case cases[] = {
      {"twelve sounds at full volume", 1.0f, 12, true},
      {"one full-scale sound in the middle", 1.0f, 1, false},  // 0.707 a side: under -1 dBTP
      {"a quiet pair", 0.3f, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<AudioClip> clips;
    for (int i = 0; i < c.voices; ++i) clips.push_back(sine("s" + std::to_string(i), 440.0 * (1.0 + 0.37 * i), 1.0, 2.0));
    Mixer m(clips);
    for (int i = 0; i < c.voices; ++i) m.start(i, i, c.gain, 1.0f, 0.0f, false);
    const auto out = render(m, 1.5);
    EXPECT_LE(audio::truePeakDb(out, 2), -1.0);
    if (c.limits) {
      EXPECT_LT(m.limiter().lowestGain(), 0.5f);
    } else {
      EXPECT_FLOAT_EQ(m.limiter().lowestGain(), 1.0f) << "it acted below the ceiling";
      EXPECT_NEAR(peakOf(out), c.gain * c.voices * std::sqrt(0.5f), 0.02f * c.voices);
    }
  }
}

TEST(Mixer, the_limiter_lets_go_once_the_loud_part_is_over) {
  Mixer m({sine("loud", 700.0, 1.0, 0.3), sine("soft", 500.0, 1.0, 3.0)});
  m.start(0, 0, 1.0f, 1.0f, 0.0f, false);
  m.start(1, 1, 1.0f, 1.0f, 0.0f, false);
  render(m, 0.3);
  EXPECT_LT(m.limiter().gain(), 0.9f);
  m.limiter().resetStats();
  render(m, 1.5);  // the loud one ended: the soft one alone is under the ceiling
  EXPECT_FLOAT_EQ(m.limiter().gain(), 1.0f);
}

TEST(Mixer, loops_fade_in_stopped_voices_fade_out_and_gains_glide) {
  Mixer m({level("hum", 0.5, 1.0, true)});
  m.start(0, 0, 1.0f, 1.0f, 0.0f, true);
  const auto start = render(m, 0.1);
  const float side = 0.5f * std::sqrt(0.5f);
  float largestStep = 0.0f;
  for (std::size_t i = 2; i < start.size(); i += 2) largestStep = std::max(largestStep, std::abs(start[i] - start[i - 2]));
  EXPECT_LT(std::abs(start[0]), 0.01f) << "a loop starts from silence";
  EXPECT_LT(largestStep, 0.01f);
  EXPECT_NEAR(start[start.size() - 2], side, 0.01f);
  // It wraps without a seam: still at its level a second and a half later.
  const auto later = render(m, 1.5);
  EXPECT_NEAR(later[later.size() - 2], side, 0.01f);
  m.stop(0);
  EXPECT_FALSE(m.playing(0));
  const auto end = render(m, 0.1);
  largestStep = std::abs(end[0] - later[later.size() - 2]);
  for (std::size_t i = 2; i < end.size(); i += 2) largestStep = std::max(largestStep, std::abs(end[i] - end[i - 2]));
  EXPECT_LT(largestStep, 0.01f);
  EXPECT_LT(std::abs(end[end.size() - 2]), 1e-3f);
}

TEST(Mixer, pitch_resamples_one_shots_end_and_tell_says_where_a_voice_is) {
  Mixer m({sine("tone", 1000.0, 0.5, 1.0)});
  m.start(0, 0, 1.0f, 2.0f, 0.0f, false);
  const auto out = render(m, 0.25);
  int crossings = 0;
  for (std::size_t i = 2; i < out.size(); i += 2) crossings += (out[i - 2] < 0.0f) != (out[i] < 0.0f);
  EXPECT_NEAR(crossings, 1000 - 6, 2);  // 2 kHz for a quarter second, less the limiter's 1.5 ms
  EXPECT_NEAR(m.tell(0), 0.5, 1e-3);
  render(m, 0.3);  // a second of clip at twice the speed is over in half a second
  EXPECT_FALSE(m.playing(0));
  // Offsets start a voice part-way in; loops wrap theirs.
  Mixer n({level("hum", 0.5, 1.0, true)});
  n.start(0, 0, 1.0f, 1.0f, 0.0f, true, 2.25);
  EXPECT_NEAR(n.tell(0), 0.25, 1e-3);
}

TEST(Mixer, indexes_out_of_range_do_nothing) {
  Mixer m({sine("tone", 1000.0, 0.5, 1.0)}, 4);
  for (auto [voice, clip] : {std::pair{-1, 0}, {4, 0}, {99, 0}, {0, -1}, {0, 1}, {0, 99}}) {
    m.start(voice, clip, 1.0f, 1.0f, 0.0f, false);
    m.adjust(voice, 1.0f, 0.0f);
    m.stop(voice);
    EXPECT_FALSE(m.playing(voice));
    EXPECT_EQ(m.tell(voice), 0.0);
  }
  EXPECT_EQ(peakOf(render(m, 0.05)), 0.0f);
  engine::MixerDevice device({sine("tone", 1000.0, 0.5, 1.0)});
  EXPECT_FALSE(device.prepare(0, "missing"));
  device.start(0, 0, 1.0f, 1.0f, 0.0f, false, 0.0);  // a clip the device has not got
  device.start(0, 7, 1.0f, 1.0f, 0.0f, false, 0.0);  // a clip never prepared
  EXPECT_FALSE(device.playing(0));
}

TEST(Mixer, in_game_time_it_renders_exactly_the_frames_of_game_time_into_a_wav_file) {
  test_support::ScratchFolder dir;
  engine::MixerDevice device({sine("tone", 1000.0, 0.5, 3.0)});
  engine::WavWriter wav;
  std::string error;
  ASSERT_TRUE(wav.open(dir.path() / "out.wav", Mixer::kRate, &error)) << error;
  device.renderInGameTime([&](const float* lr, int frames) { wav.write(lr, frames); });
  ASSERT_TRUE(device.prepare(0, "tone"));
  double now = 0.0;
  for (int f = 0; f < 90; ++f) {
    now += 1.0 / 60.0;
    device.beginFrame(now, 1.0f / 60.0f);
    if (f == 0) device.start(0, 0, 1.0f, 1.0f, 0.0f, false, 0.0);
  }
  EXPECT_EQ(wav.frames(), std::llround(now * Mixer::kRate));
  ASSERT_TRUE(wav.close(&error)) << error;
  const auto read = audio::readWav(dir.path() / "out.wav", &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->rate, Mixer::kRate);
  EXPECT_EQ(read->channels, 2);
  EXPECT_NEAR(read->seconds(), 1.5, 1e-3);
  // Silent for the first frame (the sound started at its end), then the tone.
  const std::size_t frame = Mixer::kRate / 60;
  EXPECT_EQ(peakOf(std::vector<float>(read->samples.begin(), read->samples.begin() + 2 * frame)), 0.0f);
  EXPECT_NEAR(peakOf(read->samples), 0.5f * std::sqrt(0.5f), 0.01f);
}

}  // namespace

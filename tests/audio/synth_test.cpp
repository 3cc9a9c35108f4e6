// The synthesiser and the game's sounds: every sound the game asks for is made, none is silent
// or clips, the loops join without a jump, the music is a loop of over a minute, and the same
// recipe makes the same samples.
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace {

int peakOf(const audio::Clip& c) {
  int peak = 0;
  for (auto s : c.samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
  return peak;
}

double rmsOf(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
  double sum = 0.0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(std::max<std::size_t>(to - from, 1))) / 32768.0;
}

const std::vector<audio::Clip>& all() {
  static const std::vector<audio::Clip> clips = audio::makeAll();
  return clips;
}

TEST(Synth, every_sound_the_game_plays_is_made_audible_and_below_full_scale) {
  // The names the game's code and level data ask the audio service for.
  const std::set<std::string> wanted = {"coin_tick",    "coin_collect", "site_built",   "purchase",   "barrel_pick",
                                        "barrel_drop",  "checkin_done", "plane_takeoff", "plane_landing", "bus_arrive",
                                        "ui_tap",       "panel_open",   "panel_close",  "belt_hum",   "music"};
  std::set<std::string> made;
  for (const auto& c : all()) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(made.insert(c.name).second) << "made twice";
    EXPECT_GT(peakOf(c), 8000);
    EXPECT_LT(peakOf(c), 32000);
    EXPECT_GT(c.seconds(), 0.02f);
    if (!c.loop) {
      EXPECT_LT(c.seconds(), 5.0f) << "a one-shot is short";
      EXPECT_LT(std::abs(c.samples.back()), 200) << "a one-shot ends without a click";
    }
  }
  EXPECT_EQ(made, wanted);
}

TEST(Synth, the_loops_join_without_a_jump_and_the_music_runs_over_a_minute) {
  for (const auto& c : all()) {
    if (!c.loop) continue;
    SCOPED_TRACE(c.name);
    // Across the seam the step between samples is no larger than the loop's own steps.
    int largest = 0;
    for (std::size_t i = 1; i < c.samples.size(); ++i)
      largest = std::max(largest, std::abs(c.samples[i] - c.samples[i - 1]));
    EXPECT_LE(std::abs(c.samples.front() - c.samples.back()), largest);
    // Never silent for long: the start and the end are about as loud as the middle.
    const std::size_t n = c.samples.size(), w = std::min<std::size_t>(n / 8, static_cast<std::size_t>(c.rate));
    const double middle = rmsOf(c.samples, n / 2 - w / 2, n / 2 + w / 2);
    EXPECT_GT(rmsOf(c.samples, 0, w), 0.3 * middle);
    EXPECT_GT(rmsOf(c.samples, n - w, n), 0.3 * middle);
  }
  const auto music = std::find_if(all().begin(), all().end(), [](const audio::Clip& c) { return c.name == "music"; });
  ASSERT_NE(music, all().end());
  EXPECT_TRUE(music->loop);
  EXPECT_GE(music->seconds(), 60.0f);
}

TEST(Synth, a_recipe_makes_the_same_samples_every_time) {
  const auto recipes = audio::soundRecipes();
  const auto again = audio::make(recipes.front());
  EXPECT_EQ(again.samples, all().front().samples);
}

TEST(Synth, layers_do_what_their_numbers_say) {
  using audio::Layer;
  const int rate = audio::kSampleRate;
  auto render = [&](const Layer& l) {
    std::vector<float> out;
    audio::renderLayer(l, out);
    return out;
  };
  auto zeroCrossings = [](const std::vector<float>& s, std::size_t from, std::size_t to) {
    int n = 0;
    for (std::size_t i = from + 1; i < to; ++i) n += (s[i - 1] < 0.0f) != (s[i] < 0.0f);
    return n;
  };
  // A 500 Hz sine held for a second crosses zero a thousand times.
  Layer sine;
  sine.freq = 500.0f;
  sine.gate = 1.0f;
  sine.env = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
  const auto s = render(sine);
  EXPECT_NEAR(zeroCrossings(s, 0, rate), 1000, 2);
  // A glide from 200 to 800 Hz is four times as busy at its end as at its start.
  Layer up = sine;
  up.freq = 200.0f;
  up.freqEnd = 800.0f;
  const auto g = render(up);
  const int early = zeroCrossings(g, 0, rate / 10), late = zeroCrossings(g, rate * 9 / 10, rate);
  EXPECT_NEAR(static_cast<double>(late) / early, 3.6, 0.5);
  // The envelope: a decay to silence falls by about 98% over its length, the delay is silence.
  Layer pluck = sine;
  pluck.env = {0.001f, 0.0f, 0.25f, 0.0f, 0.0f};
  pluck.delay = 0.1f;
  const auto p = render(pluck);
  float first = 0.0f, later = 0.0f;
  for (int i = 0; i < rate / 10; ++i) EXPECT_EQ(p[static_cast<std::size_t>(i)], 0.0f);
  for (int i = rate / 10; i < rate / 10 + rate / 50; ++i) first = std::max(first, std::abs(p[static_cast<std::size_t>(i)]));
  for (int i = rate * 35 / 100; i < rate * 37 / 100; ++i) later = std::max(later, std::abs(p[static_cast<std::size_t>(i)]));
  EXPECT_LT(later, 0.05f * first);
  // A low-pass at 300 Hz keeps little of a 4 kHz tone; a high-pass at 300 Hz keeps most of it.
  Layer bright = sine;
  bright.freq = 4000.0f;
  bright.filter = audio::Filter::LowPass;
  bright.cutoff = 300.0f;
  auto level = [&](const std::vector<float>& v) {
    float m = 0.0f;
    for (std::size_t i = v.size() / 2; i < v.size(); ++i) m = std::max(m, std::abs(v[i]));
    return m;
  };
  EXPECT_LT(level(render(bright)), 0.05f);
  bright.filter = audio::Filter::HighPass;
  EXPECT_GT(level(render(bright)), 0.9f);
}

}  // namespace

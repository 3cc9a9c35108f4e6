// The synthesiser and the game's sounds: every sound of the names' table is made, none is silent
// or clips, the loops join without a jump, the music is a loop of over two minutes whose energy
// is mostly where a phone's speaker plays, the knocks and hums have their body in the mids, a
// recipe out of range is refused by name, made a piece at a time it is the same, the samples
// are the same as the golden checksums on this toolchain, and the level data and the engine's
// defaults name only sounds of the table.
#include "audio/synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string_view>

#include <nlohmann/json.hpp>

#include "audio/loudness.h"
#include "audio/sound_names.h"
#include "platform/audio_components.h"
#include "platform/ui.h"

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

TEST(Synth, every_sound_of_the_table_is_made_audible_and_below_full_scale) {
  const std::set<std::string> wanted(std::begin(audio::sound::kAll), std::end(audio::sound::kAll));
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
  EXPECT_GE(music->seconds(), 120.0f);
}

std::vector<float> floats(const audio::Clip& c) {
  std::vector<float> f(c.samples.size());
  for (std::size_t i = 0; i < f.size(); ++i) f[i] = static_cast<float>(c.samples[i]) / 32768.0f;
  return f;
}

TEST(Synth, what_a_phone_speaker_plays_carries_each_sound) {
  // The share of each sound's energy below 400 Hz: a phone's speaker plays little of it, so
  // the knocks and hums keep at least a quarter above (within 6 dB through a 400 Hz high-pass),
  // and the music at most 40% below.
  struct Case {
    std::string_view name;
    double most;
  };
  const Case cases[] = {{audio::sound::kBarrelPick, 0.75}, {audio::sound::kBarrelPick2, 0.75},
                        {audio::sound::kBarrelPick3, 0.75}, {audio::sound::kBarrelDrop, 0.75},
                        {audio::sound::kBarrelDrop2, 0.75}, {audio::sound::kBarrelDrop3, 0.75},
                        {audio::sound::kBeltHum, 0.75},     {audio::sound::kBusArrive, 0.75},
                        {audio::sound::kMusic, 0.40}};
  for (const auto& c : cases) {
    const auto clip = std::find_if(all().begin(), all().end(), [&](const audio::Clip& k) { return k.name == c.name; });
    ASSERT_NE(clip, all().end()) << c.name;
    EXPECT_LE(audio::shareBelow(floats(*clip), 1, clip->rate, 400.0), c.most) << c.name;
  }
}

TEST(Synth, a_recipe_out_of_range_is_refused_with_its_name_layer_and_field) {
  struct Case {
    const char* what;
    void (*spoil)(audio::Recipe&);
    const char* says;
  };
  const Case cases[] = {
      {"no frequency", [](audio::Recipe& r) { r.layers[0].freq = 0.0f; }, "layer 1: freq 0 is out of range"},
      {"a NaN gain", [](audio::Recipe& r) { r.layers[1].gain = std::nanf(""); }, "layer 2: gain"},
      {"a runaway FM index", [](audio::Recipe& r) { r.layers[0].fmIndex = 1000.0f; }, "fmIndex 1000"},
      {"a negative release", [](audio::Recipe& r) { r.layers[0].env.release = -1.0f; }, "release -1"},
      {"a loop shorter than a sample", [](audio::Recipe& r) { r.loop = 1e-6f; }, "loop"},
      {"a peak past full scale", [](audio::Recipe& r) { r.peak = 2.0f; }, "peak 2"},
      {"no layers", [](audio::Recipe& r) { r.layers.clear(); }, "no layers"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    audio::Recipe r = audio::soundRecipes().front();
    ASSERT_GE(r.layers.size(), 2u);
    c.spoil(r);
    std::string error;
    const auto clip = audio::make(r, &error);
    EXPECT_TRUE(clip.samples.empty());
    EXPECT_NE(error.find("sound \"" + r.name + "\""), std::string::npos) << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
  // Every shipped recipe passes.
  for (const auto& r : audio::soundRecipes()) EXPECT_EQ(audio::checkRecipe(r), "") << r.name;
  for (const auto& n : audio::musicScore().notes) ASSERT_EQ(audio::checkLayer(n), "");
}

TEST(Synth, the_edges_of_the_ranges_play_without_reading_out_of_bounds) {
  // The deepest FM swings the phase far below zero; the sine table still reads inside itself
  // (the sanitizer round and _GLIBCXX_ASSERTIONS would stop it otherwise).
  audio::Layer deep;
  deep.fmRatio = 32.0f;
  deep.fmIndex = 64.0f;
  deep.fmDecay = 0.0f;
  deep.freq = 20000.0f;
  deep.gate = 0.05f;
  ASSERT_EQ(audio::checkLayer(deep), "");
  std::vector<float> out;
  audio::renderLayer(deep, out);
  for (float s : out) ASSERT_TRUE(std::isfinite(s) && std::abs(s) <= 1.01f);
  // A loop of less than a sample is one sample long, never a division by zero.
  std::vector<float> tiny = {0.5f, 0.25f, 0.125f};
  audio::wrapLoop(tiny, 1e-9f, audio::kSampleRate);
  ASSERT_EQ(tiny.size(), 1u);
  EXPECT_FLOAT_EQ(tiny[0], 0.875f);
}

TEST(Synth, made_a_piece_at_a_time_everything_is_the_same_as_made_at_once) {
  audio::ClipMaker maker;
  int steps = 0;
  while (!maker.step(0.0)) ++steps;  // one piece a step
  EXPECT_GT(steps, 20);
  EXPECT_EQ(maker.error(), "");
  const auto pieces = maker.take();
  ASSERT_EQ(pieces.size(), all().size());
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    EXPECT_EQ(pieces[i].name, all()[i].name);
    EXPECT_TRUE(pieces[i].samples == all()[i].samples) << pieces[i].name;
  }
}

// FNV-1a over the samples.
std::uint64_t checksum(const audio::Clip& c) {
  std::uint64_t h = 1469598103934665603ull;
  for (auto s : c.samples) {
    h ^= static_cast<std::uint16_t>(s);
    h *= 1099511628211ull;
  }
  return h;
}

TEST(Synth, the_samples_match_their_golden_checksums) {
  // Made on this project's toolchain (g++ on x86-64, the release and sanitizer builds alike).
  // The synthesiser's float exp, pow and cos come from the C library, so another library or
  // processor may round differently: a change here after a recipe change is expected (print
  // the new ones with --gtest_also_run_disabled_tests on the test below); without one it means
  // the same recipe no longer makes the same sound.
  const std::map<std::string, std::uint64_t> golden = {
      {"coin_tick", 0x8a6996a8922f860cull},
      {"coin_collect", 0x7946cfe6a1422e96ull},
      {"coin_collect_tick", 0x86140f5e8249b129ull},
      {"site_built", 0x019705465207c0b3ull},
      {"purchase", 0x8897fd2a64cb7f2full},
      {"barrel_pick", 0x34a05f1520314c1bull},
      {"barrel_drop", 0x09bb446f0f7ad7f2ull},
      {"barrel_pick_2", 0xf31595b5bc2b9173ull},
      {"barrel_drop_2", 0x78639dfff6533ac3ull},
      {"barrel_pick_3", 0x4ecb08f7804140f9ull},
      {"barrel_drop_3", 0x33b73efd7513b7ebull},
      {"checkin_done", 0x6f4ede9f06fba6b6ull},
      {"checkin_done_2", 0xe2faff746dbd5041ull},
      {"plane_takeoff", 0x112f50d87cde015aull},
      {"plane_landing", 0xf358e8e5391e1ba6ull},
      {"bus_arrive", 0x87bc89543dffd572ull},
      {"ui_tap", 0x7cccbf2eaa07e8dcull},
      {"panel_open", 0xebfe93d8114f7d19ull},
      {"panel_close", 0xa7f63770d51f87d5ull},
      {"belt_hum", 0x4e8357c4cadcb528ull},
      {"music", 0x9d01cdb1fe743c04ull},
  };
  for (const auto& c : all()) {
    const auto g = golden.find(c.name);
    ASSERT_NE(g, golden.end()) << c.name << " has no golden checksum: " << std::hex << checksum(c);
    EXPECT_EQ(checksum(c), g->second) << c.name << ": 0x" << std::hex << checksum(c);
  }
}

TEST(Synth, DISABLED_print_the_golden_checksums) {
  for (const auto& c : all()) std::printf("      {\"%s\", 0x%016llxull},\n", c.name.c_str(), static_cast<unsigned long long>(checksum(c)));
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

namespace {

// Every string the level data gives a sound field, anywhere in the tree.
void soundFields(const nlohmann::json& j, const std::string& where, std::vector<std::pair<std::string, std::string>>& out) {
  static const std::set<std::string> kFields = {"sound", "clickSound", "openSound", "closeSound"};
  if (j.is_object()) {
    for (const auto& [key, value] : j.items()) {
      if (kFields.count(key) && value.is_string()) out.emplace_back(where + " " + key, value.get<std::string>());
      soundFields(value, where, out);
    }
  } else if (j.is_array()) {
    for (const auto& v : j) soundFields(v, where, out);
  }
}

}  // namespace

TEST(Synth, the_level_data_names_only_sounds_of_the_table) {
  const std::set<std::string_view> known(std::begin(audio::sound::kAll), std::end(audio::sound::kAll));
  std::vector<std::pair<std::string, std::string>> named;
  for (const auto& e : std::filesystem::recursive_directory_iterator(std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources")) {
    if (e.path().extension() != ".json") continue;
    std::ifstream in(e.path());
    const auto j = nlohmann::json::parse(in, nullptr, false);
    if (!j.is_discarded()) soundFields(j, e.path().filename().string(), named);
  }
  ASSERT_GE(named.size(), 2u) << "the music and the belt's hum are named in the level data";
  for (const auto& [where, name] : named) EXPECT_TRUE(known.count(name)) << where << ": no sound \"" << name << "\"";
  // The engine's own defaults: a button's click, a panel's swooshes.
  const engine::Button button;
  const engine::PanelSounds panels;
  for (const auto& name : {button.clickSound, panels.openSound, panels.closeSound}) EXPECT_TRUE(known.count(name)) << name;
}

// The game's mix as --audio-out writes it, in game time and headless: a fresh start (the music
// alone) and the bot's busy play measured as a loudness meter does, the same soundtrack every
// run, and the dump's list of the sounds played while paying and collecting.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "audio/loudness.h"
#include "support/scratch_folder.h"

namespace {

int airport(const std::string& args) {
  const std::string cmd = std::string(AIRPORT_EXE) + " " + args + " > /dev/null 2>&1";
  const int code = std::system(cmd.c_str());
  return WIFEXITED(code) ? WEXITSTATUS(code) : -1;
}

std::string bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

audio::LoudnessReport measure(const std::filesystem::path& wav, double from, double to) {
  std::string error;
  const auto w = audio::readWav(wav, &error);
  EXPECT_TRUE(w) << error;
  if (!w) return {};
  EXPECT_EQ(w->rate, 48000);
  EXPECT_EQ(w->channels, 2);
  return audio::measureLoudness(*w, from, to);
}

TEST(SoundMix, a_fresh_start_plays_the_music_alone_at_its_loudness_under_the_ceiling) {
  test_support::ScratchFolder dir;
  const auto wav = dir / "fresh.wav";
  ASSERT_EQ(airport("--headless --frames 3600 --data-dir " + (dir / "data").string() + " --audio-out " + wav.string()), 0);
  const auto r = measure(wav, 0.0, 0.0);
  EXPECT_NEAR(r.seconds, 60.0, 0.05);
  EXPECT_GE(r.integratedLufs, -20.0);
  EXPECT_LE(r.integratedLufs, -16.0);
  EXPECT_LE(r.truePeakDb, -1.0);
  EXPECT_LE(r.lowShare, 0.40) << "a phone's speaker would lose most of it";
  EXPECT_EQ(r.clipped, 0);
}

TEST(SoundMix, the_bots_busy_play_is_loud_under_the_ceiling_and_its_repeats_vary) {
  test_support::ScratchFolder dir;
  const auto wav = dir / "bot.wav", dump = dir / "dump.json";
  ASSERT_EQ(airport("--headless --autoplay --minutes 3 --report " + (dir / "r.json").string() + " --data-dir " +
                    (dir / "data").string() + " --audio-out " + wav.string() + " --dump " + dump.string()),
            0);
  // The third minute: planes, barrels, passengers and coins all at once.
  const auto r = measure(wav, 120.0, 180.0);
  EXPECT_GE(r.integratedLufs, -16.0);
  EXPECT_LE(r.integratedLufs, -14.0);
  EXPECT_LE(r.truePeakDb, -1.0);
  EXPECT_EQ(r.clipped, 0);

  std::ifstream in(dump);
  const auto d = nlohmann::json::parse(in);
  // The limiter only grazes the loudest moments: nothing (a reward least of all) is ducked.
  double limitedDb = -1.0;
  for (const auto& line : d.at("log")) {
    const auto text = line.get<std::string>();
    if (const auto at = text.find("(at most "); at != std::string::npos) limitedDb = std::stod(text.substr(at + 9));
  }
  EXPECT_GE(limitedDb, 0.0) << "the run did not say what its limiter did";
  EXPECT_LT(limitedDb, 2.0);
  const auto& sounds = d.at("sounds");
  ASSERT_GT(sounds.size(), 100u);
  EXPECT_EQ(d.at("sounds_played").get<std::size_t>(), sounds.size());
  // Paying ticks, collecting chimes: each entry says its frame, gain and pitch.
  std::map<std::string, int> count;
  std::map<std::string, std::set<std::string>> kinds;  // a variant's own name with its pitch
  long long lastFrame = 0;
  for (const auto& s : sounds) {
    const auto name = s.at("name").get<std::string>();
    const auto frame = s.at("frame").get<long long>();
    const float gain = s.at("gain").get<float>(), pitch = s.at("pitch").get<float>();
    EXPECT_GE(frame, lastFrame);
    EXPECT_LE(frame, d.at("frames").get<long long>());
    EXPECT_GT(gain, 0.0f);
    EXPECT_LE(gain, 1.0f);
    EXPECT_GT(pitch, 0.5f);
    EXPECT_LT(pitch, 2.5f);
    lastFrame = frame;
    if (frame < 120 * 60) continue;
    // Variants are named after their sound: "barrel_pick_2" is a barrel_pick.
    const bool variant = name.size() > 2 && name[name.size() - 2] == '_' && std::isdigit(static_cast<unsigned char>(name.back()));
    const std::string base = variant ? name.substr(0, name.size() - 2) : name;
    ++count[base];
    kinds[base].insert(name + "@" + std::to_string(pitch));
  }
  EXPECT_GT(count["coin_tick"], 0) << "no payment in the busy minute";
  EXPECT_GT(count["coin_collect"] + count["coin_collect_tick"], 0) << "no collection in the busy minute";
  for (const auto& [base, n] : count) {
    if (n >= 3) {
      EXPECT_GE(kinds[base].size(), 3u) << base << " repeats the same way";
    }
  }
}

TEST(SoundMix, the_same_run_makes_the_same_soundtrack) {
  test_support::ScratchFolder dir;
  std::string wavs[2];
  for (int i = 0; i < 2; ++i) {
    const auto wav = dir / ("run" + std::to_string(i) + ".wav");
    ASSERT_EQ(airport("--headless --autoplay --minutes 0.5 --seed 3 --report " + (dir / "r.json").string() + " --data-dir " +
                      (dir / ("data" + std::to_string(i))).string() + " --audio-out " + wav.string()),
              0);
    wavs[i] = bytes(wav);
  }
  ASSERT_GT(wavs[0].size(), 30u * 48000u * 4u);
  EXPECT_TRUE(wavs[0] == wavs[1]);
}

TEST(SoundMix, the_flag_refuses_what_it_cannot_write) {
  test_support::ScratchFolder dir;
  const std::string data = " --data-dir " + (dir / "data").string();
  EXPECT_EQ(airport("--headless --frames 10 --audio-out " + (dir / "none" / "x.wav").string() + data), 2);
  EXPECT_EQ(airport("--headless --frames 10 --audio-out " + dir.path().string() + data), 2);
  EXPECT_EQ(airport("--headless --frames 10 --mute --audio-out " + (dir / "x.wav").string() + data), 2);
  EXPECT_FALSE(std::filesystem::exists(dir / "x.wav"));
}

}  // namespace

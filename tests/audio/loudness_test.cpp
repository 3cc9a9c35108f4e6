// The loudness meter against the standard's own signals: a 997 Hz sine at full scale reads
// -3.01 LUFS in one channel (0 in two), a level change reads as its decibels, silence around a
// tone is gated out, the true peak finds the peak between samples, the share below 400 Hz
// tells a bass from a whistle, and a WAV file reads back as it was written.
#include "audio/loudness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/audio_mixer.h"
#include "support/scratch_folder.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// `seconds` of a sine in each of `channels`, `silence` seconds of nothing before and after.
std::vector<float> tone(double hz, double dbfs, double seconds, int channels, int rate, double phase = 0.0,
                        double silence = 0.0) {
  const double a = std::pow(10.0, dbfs / 20.0);
  const auto quiet = static_cast<std::size_t>(silence * rate), n = static_cast<std::size_t>(seconds * rate);
  std::vector<float> out((2 * quiet + n) * static_cast<std::size_t>(channels), 0.0f);
  for (std::size_t i = 0; i < n; ++i)
    for (int c = 0; c < channels; ++c)
      out[(quiet + i) * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] =
          static_cast<float>(a * std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate + phase));
  return out;
}

TEST(Loudness, standard_signals_read_as_the_standard_says) {
  struct Case {
    const char* what;
    std::vector<float> samples;
    int channels, rate;
    double lufs, within;
  };
  const Case cases[] = {
      {"997 Hz at 0 dBFS, mono, 48 kHz", tone(997.0, 0.0, 10.0, 1, 48000), 1, 48000, -3.01, 0.02},
      {"the same at 44.1 kHz", tone(997.0, 0.0, 10.0, 1, 44100), 1, 44100, -3.01, 0.02},
      {"in both channels", tone(997.0, 0.0, 10.0, 2, 48000), 2, 48000, 0.0, 0.02},
      {"20 dB down", tone(997.0, -20.0, 10.0, 2, 48000), 2, 48000, -20.0, 0.02},
      // Silence is gated out: the tone reads nearly as if it played alone (the blocks that
      // straddle its ends count).
      {"between ten seconds of silence", tone(997.0, -20.0, 10.0, 2, 48000, 0.0, 10.0), 2, 48000, -20.0, 0.2},
      // K-weighting: a low tone counts for about 3 dB less.
      {"60 Hz", tone(60.0, 0.0, 10.0, 1, 48000), 1, 48000, -3.7 - 3.0, 0.5},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(audio::integratedLoudness(c.samples, c.channels, c.rate), c.lufs, c.within) << c.what;
  }
  EXPECT_NEAR(audio::integratedLoudness(std::vector<float>(48000 * 4, 0.0f), 1, 48000), -70.0, 1e-9);
}

TEST(Loudness, the_true_peak_finds_the_peak_between_samples_and_the_low_share_the_bass) {
  // A sine at a quarter of the rate, 45 degrees off: every sample is at 0.707 of its peak.
  const auto between = tone(12000.0, 0.0, 1.0, 1, 48000, kPi / 4.0);
  float samplePeak = 0.0f;
  for (float s : between) samplePeak = std::max(samplePeak, std::abs(s));
  EXPECT_NEAR(20.0 * std::log10(samplePeak), -3.01, 0.05);
  EXPECT_NEAR(audio::truePeakDb(between, 1), 0.0, 0.3);
  EXPECT_NEAR(audio::truePeakDb(tone(997.0, -6.0, 1.0, 2, 48000), 2), -6.0, 0.05);

  EXPECT_GT(audio::shareBelow(tone(100.0, -6.0, 2.0, 2, 48000), 2, 48000, 400.0), 0.99);
  EXPECT_LT(audio::shareBelow(tone(1000.0, -6.0, 2.0, 2, 48000), 2, 48000, 400.0), 0.01);
  auto mixed = tone(100.0, -6.0, 2.0, 1, 48000);
  const auto high = tone(2000.0, -6.0, 2.0, 1, 48000);
  for (std::size_t i = 0; i < mixed.size(); ++i) mixed[i] += high[i];
  EXPECT_NEAR(audio::shareBelow(mixed, 1, 48000, 400.0), 0.5, 0.02);
}

TEST(Loudness, a_written_wav_reads_back_and_a_broken_one_says_why) {
  test_support::ScratchFolder dir;
  engine::WavWriter w;
  std::string error;
  ASSERT_TRUE(w.open(dir / "t.wav", 48000, &error)) << error;
  auto samples = tone(997.0, 0.0, 3.0, 2, 48000);
  samples[100] = 1.5f;  // clips
  w.write(samples.data(), static_cast<int>(samples.size() / 2));
  ASSERT_TRUE(w.close(&error)) << error;
  const auto read = audio::readWav(dir / "t.wav", &error);
  ASSERT_TRUE(read) << error;
  const auto r = audio::measureLoudness(*read);
  EXPECT_NEAR(r.seconds, 3.0, 1e-6);
  EXPECT_NEAR(r.integratedLufs, 0.0, 0.1);
  EXPECT_GE(r.clipped, 1);
  EXPECT_NEAR(audio::measureLoudness(*read, 1.0, 2.0).seconds, 1.0, 1e-6);

  std::ofstream(dir / "bad.wav") << "RIFF....WAVEjunk";
  EXPECT_FALSE(audio::readWav(dir / "bad.wav", &error));
  EXPECT_NE(error.find("bad.wav"), std::string::npos) << error;
  EXPECT_FALSE(audio::readWav(dir / "none.wav", &error));
}

}  // namespace

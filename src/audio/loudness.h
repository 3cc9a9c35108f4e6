// Measuring a mix as a player's ear and a loudness meter do: integrated loudness (K-weighted and
// gated as ITU-R BS.1770-4 says), its true peak (four times oversampled), how much of its energy
// lies below 400 Hz (a phone's speaker plays little there) and how many samples clip. The
// loudness tool (bench/loudness_main.cpp) and the sound tests read WAV files through it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace audio {

struct WavData {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, full scale ±1
  double seconds() const { return rate > 0 && channels > 0 ? static_cast<double>(samples.size()) / channels / rate : 0.0; }
};

// 16-, 24- or 32-bit PCM, or 32-bit float; null with the reason in `error` otherwise.
std::optional<WavData> readWav(const std::filesystem::path& file, std::string* error);

struct LoudnessReport {
  double integratedLufs = -70.0;  // -70 (the absolute gate) for silence
  double truePeakDb = -200.0;     // dBTP
  double lowShare = 0.0;          // energy below 400 Hz over all of it, 0..1
  long long clipped = 0;          // samples at or past full scale
  double seconds = 0.0;
};

// The part of `wave` from `from` to `to` seconds (to <= 0: its end).
LoudnessReport measureLoudness(const WavData& wave, double from = 0.0, double to = 0.0);
// The integrated loudness alone, of interleaved samples.
double integratedLoudness(const std::vector<float>& samples, int channels, int rate);
// Energy below `hz` over all of it (a Welch spectrum of the channels' sum of powers).
double shareBelow(const std::vector<float>& samples, int channels, int rate, double hz);
double truePeakDb(const std::vector<float>& samples, int channels);

}  // namespace audio

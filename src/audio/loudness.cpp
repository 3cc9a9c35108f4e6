/*
 * Decodes a WAV file into interleaved floats and computes loudness figures from them.
 * measureLoudness cuts out a time span in whole frames and passes the same samples to the
 * loudness, peak and spectrum measures, which can also be called alone. Those measures step
 * through one channel at a time, and the functions share no state between calls.
 */
#include "audio/loudness.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>

#include "platform/audio_mixer.h"

namespace audio {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A second-order filter with its coefficients already divided by a0. z1 and z2 carry the past from
// one sample to the next, so samples must come in order and each channel needs its own copy.
struct Biquad {
  double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  double z1 = 0, z2 = 0;
  double run(double x) {
    const double y = b0 * x + z1;
    z1 = b1 * x - a1 * y + z2;
    z2 = b2 * x - a2 * y;
    return y;
  }
};

// The K-weighting of BS.1770 at any rate: its head's high shelf, then its high-pass (the
// standard's 48 kHz coefficients come out of these exactly).
std::pair<Biquad, Biquad> kWeighting(int rate) {
  Biquad shelf, pass;
  {
    const double f0 = 1681.974450955533, gainDb = 3.999843853973347, q = 0.7071752369554196;
    // The tangent makes the filter's corner land on f0 at any rate. vh is the shelf's gain at the
    // top, about 1.585 (4 dB); at 0 Hz the coefficients give a gain of exactly 1.
    const double k = std::tan(kPi * f0 / rate), vh = std::pow(10.0, gainDb / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    shelf.b0 = (vh + vb * k / q + k * k) / a0;
    shelf.b1 = 2.0 * (k * k - vh) / a0;
    shelf.b2 = (vh - vb * k / q + k * k) / a0;
    shelf.a1 = 2.0 * (k * k - 1.0) / a0;
    shelf.a2 = (1.0 - k / q + k * k) / a0;
  }
  {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / rate), a0 = 1.0 + k / q + k * k;
    // These sum to zero, so a constant offset in the samples is filtered out before it can count
    // as loudness.
    pass.b0 = 1.0, pass.b1 = -2.0, pass.b2 = 1.0;
    pass.a1 = 2.0 * (k * k - 1.0) / a0;
    pass.a2 = (1.0 - k / q + k * k) / a0;
  }
  return {shelf, pass};
}

// In-place radix-2 transform: the size must be a power of two. The result is not scaled, which is
// enough for shareBelow, as it only takes a ratio of powers.
void fft(std::vector<std::complex<double>>& a) {
  const std::size_t n = a.size();
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1;
    // j counts in reversed bits, carrying from the top bit down: for n = 8, i = 1, 2, 3 gives j =
    // 4, 2, 6. Swapping only when i < j keeps a pair from being swapped back.
    for (; j & bit; bit >>= 1) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  for (std::size_t len = 2; len <= n; len <<= 1) {
    const std::complex<double> w = std::polar(1.0, -2.0 * kPi / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk(1.0, 0.0);
      for (std::size_t k = 0; k < len / 2; ++k) {
        const auto u = a[i + k], v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
}

// Copies the bytes because a field in the file may not be aligned; the value is right on a
// little-endian host. The caller makes sure that four bytes are there.
std::uint32_t le32(const char* p) {
  std::uint32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}
std::uint16_t le16(const char* p) {
  std::uint16_t v = 0;
  std::memcpy(&v, p, 2);
  return v;
}

}  // namespace

// Walks the chunks from byte 12, skipping unknown ones, and returns at the first "data" chunk.
// `error` may be null.
std::optional<WavData> readWav(const std::filesystem::path& file, std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<WavData> {
    if (error) *error = file.string() + ": " + why;
    return std::nullopt;
  };
  std::ifstream in(file, std::ios::binary);
  if (!in) return fail("cannot be read");
  std::vector<char> d((std::istreambuf_iterator<char>(in)), {});
  if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
    return fail("is no WAV file");
  WavData w;
  int bits = 0, format = 0;
  for (std::size_t i = 12; i + 8 <= d.size();) {
    const std::size_t size = le32(&d[i + 4]);
    const std::size_t body = i + 8;
    if (std::memcmp(&d[i], "fmt ", 4) == 0 && body + 16 <= d.size()) {
      format = le16(&d[body]);
      w.channels = le16(&d[body + 2]);
      w.rate = static_cast<int>(le32(&d[body + 4]));
      bits = le16(&d[body + 14]);
      // The extensible format keeps its kind in a sub-format: PCM, or float for 32 bits.
      if (format == 0xFFFE) format = bits == 32 && size >= 40 && body + 26 <= d.size() && le16(&d[body + 24]) == 3 ? 3 : 1;
    } else if (std::memcmp(&d[i], "data", 4) == 0) {
      if (w.channels <= 0 || w.rate <= 0) return fail("its data comes before its format");
      // A data size larger than the file is cut to what is there: samples from byte 44 of a
      // 544-byte file give 500 bytes, or 250 16-bit samples, whatever size is declared.
      const std::size_t end = std::min(d.size(), body + size);
      const int bytes = bits / 8;
      // Also guarantees that `bytes` is 2, 3 or 4 before it is divided by and used as the loop's
      // step; 0 would never advance.
      if (!((format == 1 && (bits == 16 || bits == 24 || bits == 32)) || (format == 3 && bits == 32)))
        return fail("holds " + std::to_string(bits) + "-bit samples of format " + std::to_string(format) +
                    " (16-, 24- or 32-bit PCM, or 32-bit float, are read)");
      w.samples.reserve((end - body) / static_cast<std::size_t>(bytes));
      for (std::size_t k = body; k + static_cast<std::size_t>(bytes) <= end; k += static_cast<std::size_t>(bytes)) {
        if (format == 3) {
          float f = 0.0f;
          std::memcpy(&f, &d[k], 4);
          w.samples.push_back(f);
        } else if (bits == 16) {
          w.samples.push_back(static_cast<float>(static_cast<std::int16_t>(le16(&d[k]))) / 32768.0f);
        } else if (bits == 24) {
          // The three bytes go into the top of the word so that their sign bit becomes the word's,
          // and the shift back extends it: FF FF FF becomes FFFFFF00, then -1. The unsigned casts
          // keep a negative char from filling the higher bits.
          const std::int32_t v = static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(d[k])) << 8) |
                                                           (static_cast<std::uint32_t>(static_cast<unsigned char>(d[k + 1])) << 16) |
                                                           (static_cast<std::uint32_t>(static_cast<unsigned char>(d[k + 2])) << 24)) >> 8;
          w.samples.push_back(static_cast<float>(v) / 8388608.0f);
        } else {
          w.samples.push_back(static_cast<float>(static_cast<double>(static_cast<std::int32_t>(le32(&d[k]))) / 2147483648.0));
        }
      }
      // Drops an incomplete last frame, so that the sample count is a multiple of the channels: 7
      // stereo samples become 6.
      w.samples.resize(w.samples.size() - w.samples.size() % static_cast<std::size_t>(w.channels));
      return w;
    }
    // Chunks are padded to an even length and the size leaves the pad byte out: a body of 5 bytes
    // takes 6.
    i = body + size + (size & 1);
  }
  return fail("has no data");
}

double integratedLoudness(const std::vector<float>& samples, int channels, int rate) {
  if (channels <= 0 || rate <= 0) return -70.0;
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  // The weighted squares, summed over each 100 ms step, per channel (summed: each channel weighs 1).
  const std::size_t step = static_cast<std::size_t>(rate) / 10;
  // Only whole steps are kept; a rest shorter than 100 ms is not measured. At 48000 Hz a step is
  // 4800 frames.
  std::vector<double> steps(frames / step, 0.0);
  for (int c = 0; c < channels; ++c) {
    // New filters for each channel, so that no channel starts with the end of the one before.
    auto [shelf, pass] = kWeighting(rate);
    for (std::size_t f = 0; f < steps.size() * step; ++f) {
      const double y = pass.run(shelf.run(samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)]));
      steps[f / step] += y * y;
    }
  }
  // 400 ms blocks overlapping by three quarters.
  std::vector<double> blocks;
  // One second has 10 steps and so 7 blocks. Under 400 ms there is no block and the result is -70.
  // Adding 4 to b, rather than subtracting from the unsigned size, keeps short input from wrapping
  // round.
  for (std::size_t b = 0; b + 4 <= steps.size(); ++b)
    blocks.push_back((steps[b] + steps[b + 1] + steps[b + 2] + steps[b + 3]) / static_cast<double>(4 * step));
  // The floor keeps digital silence away from the logarithm of 0.
  auto lufs = [](double power) { return -0.691 + 10.0 * std::log10(std::max(power, 1e-30)); };
  double sum = 0.0;
  int count = 0;
  for (double p : blocks) {
    if (lufs(p) > -70.0) sum += p, ++count;
  }
  if (count == 0) return -70.0;
  // The second gate lies 10 below the mean of the blocks that passed the first, and means are
  // taken of power, not of decibels. With equally many blocks at -20 and -40 the mean is about -23
  // and the gate about -33, so the quiet half drops out and the result is -20.
  const double relative = lufs(sum / count) - 10.0;
  sum = 0.0;
  count = 0;
  for (double p : blocks) {
    if (lufs(p) > -70.0 && lufs(p) > relative) sum += p, ++count;
  }
  return count ? lufs(sum / count) : -70.0;
}

double truePeakDb(const std::vector<float>& samples, int channels) {
  if (channels <= 0) return -200.0;
  float peak = 0.0f;
  for (int c = 0; c < channels; ++c) {
    // The plain samples take part too, so the result is never below the highest sample. It can
    // pass 0 dB, since the wave between two samples may rise above both.
    engine::TruePeak meter;
    for (std::size_t i = static_cast<std::size_t>(c); i < samples.size(); i += static_cast<std::size_t>(channels))
      peak = std::max({peak, std::abs(samples[i]), meter.push(samples[i])});
    // Zeros push the last samples through the meter, so that a peak at the very end still counts.
    for (int k = 0; k < engine::TruePeak::kTaps; ++k) peak = std::max(peak, meter.push(0.0f));
  }
  return peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -200.0;
}

double shareBelow(const std::vector<float>& samples, int channels, int rate, double hz) {
  constexpr std::size_t n = 8192;
  if (channels <= 0 || rate <= 0) return 0.0;
  const std::size_t frames = samples.size() / static_cast<std::size_t>(channels);
  std::vector<double> window(n);
  // A Hann window: fading both ends to zero keeps a tone's energy from spreading across the cut.
  for (std::size_t i = 0; i < n; ++i) window[i] = 0.5 - 0.5 * std::cos(2.0 * kPi * static_cast<double>(i) / n);
  double low = 0.0, all = 0.0;
  // The first bin that is not low: 400 Hz at 48000 Hz gives 68.27, so bins 1 to 67 count as low.
  const std::size_t cut = static_cast<std::size_t>(hz * n / rate);
  std::vector<std::complex<double>> a(n);
  // Windows half overlapping; a sound shorter than one is measured in one, padded with silence.
  for (std::size_t start = 0; start == 0 || start + n <= frames; start += n / 2) {
    for (int c = 0; c < channels; ++c) {
      for (std::size_t i = 0; i < n; ++i) {
        const std::size_t f = start + i;
        a[i] = f < frames ? samples[f * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] * window[i] : 0.0;
      }
      fft(a);
      // Bin 0 is left out, so a constant offset is not taken for bass; the bins above n / 2 only
      // mirror these, as the input is real.
      for (std::size_t k = 1; k < n / 2; ++k) {
        const double p = std::norm(a[k]);
        all += p;
        if (k < cut) low += p;
      }
    }
  }
  return all > 0.0 ? low / all : 0.0;
}

LoudnessReport measureLoudness(const WavData& wave, double from, double to) {
  LoudnessReport r;
  if (wave.channels <= 0 || wave.rate <= 0) return r;
  const auto ch = static_cast<std::size_t>(wave.channels);
  const std::size_t frames = wave.samples.size() / ch;
  // Clamped to the length first, so that it can be the lower bound for b. If `to` lies before
  // `from`, the part is empty and the report reads as silence.
  const std::size_t a = std::min(frames, static_cast<std::size_t>(std::max(from, 0.0) * wave.rate));
  const std::size_t b = to > 0.0 ? std::clamp(static_cast<std::size_t>(to * wave.rate), a, frames) : frames;
  const std::vector<float> part(wave.samples.begin() + static_cast<std::ptrdiff_t>(a * ch),
                                wave.samples.begin() + static_cast<std::ptrdiff_t>(b * ch));
  r.seconds = static_cast<double>(b - a) / wave.rate;
  r.integratedLufs = integratedLoudness(part, wave.channels, wave.rate);
  r.truePeakDb = truePeakDb(part, wave.channels);
  r.lowShare = shareBelow(part, wave.channels, wave.rate, 400.0);
  // The threshold is the largest positive 16-bit sample, so a 16-bit file at full scale counts as
  // clipped on both sides. Each channel's sample counts by itself.
  for (float s : part) r.clipped += std::abs(s) >= 32767.0f / 32768.0f ? 1 : 0;
  return r;
}

}  // namespace audio

/*
 * Mixes the playing voices and the fading tails into stereo, in chunks of at most 64 frames, and
 * passes the sum through one limiter. Control calls only change a voice's slot or targets;
 * positions and fades advance in render() alone. The device maps the service's clip numbers to the
 * mixer's, so prepare() must come before start() for a clip to be heard, and it turns game time
 * into a count of frames to render. The WAV writer takes blocks of the same layout and needs
 * close() to make its header match the data. No locks are taken, so callers on several threads
 * must order their own calls.
 */
#include "platform/audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kChunk = 64;            // frames mixed with one straight gain ramp
constexpr float kSmoothing = 0.008f;  // seconds: how fast gains and pans follow what was asked
constexpr float kSilent = 1e-4f;      // a fading voice this quiet is gone

// The left and right gains of a pan: constant power, so a sound moving across keeps its loudness.
void panGains(float pan, float& left, float& right) {
  // Maps -1..1 to a quarter turn: hard left gives 1 and 0, the centre about 0.707 on both sides.
  // The squares always add up to 1.
  const double angle = (std::clamp(pan, -1.0f, 1.0f) + 1.0) * kPi / 4.0;
  left = static_cast<float>(std::cos(angle));
  right = static_cast<float>(std::sin(angle));
}

}  // namespace

// --- True peaks -----------------------------------------------------------------------------

TruePeak::TruePeak() {
  // A windowed sinc at the original rate's Nyquist frequency, split into its four phases, each
  // scaled to pass a steady level unchanged.
  constexpr int n = 4 * kTaps;
  for (int p = 0; p < 4; ++p) {
    double sum = 0.0;
    for (int k = 0; k < kTaps; ++k) {
      // The tap's distance from the filter's centre in original samples, from -5.875 to 5.875. The
      // centre lies about six samples back, which is where kDelay comes from.
      const double t = (p + 4 * k - (n - 1) / 2.0) / 4.0;
      const double sinc = std::abs(t) < 1e-9 ? 1.0 : std::sin(kPi * t) / (kPi * t);
      const double window = 0.5 - 0.5 * std::cos(2.0 * kPi * (p + 4 * k + 0.5) / n);
      phases_[p][k] = static_cast<float>(sinc * window);
      sum += phases_[p][k];
    }
    // Without this each phase would pass a steady level at a slightly different gain, and the
    // reported peak would be off by that much.
    for (float& h : phases_[p]) h = static_cast<float>(h / sum);
  }
}

float TruePeak::push(float x) {
  history_[at_] = x;
  float peak = 0.0f;
  for (const auto& phase : phases_) {
    float y = 0.0f;
    // Walks the ring backwards from the newest sample, so phase[0] meets x and the last tap meets
    // the sample 11 pushes ago. History starts as zeros.
    int i = at_;
    for (int k = 0; k < kTaps; ++k) {
      y += phase[k] * history_[i];
      i = i == 0 ? kTaps - 1 : i - 1;
    }
    peak = std::max(peak, std::abs(y));
  }
  at_ = at_ + 1 == kTaps ? 0 : at_ + 1;
  return peak;
}

// --- The limiter ----------------------------------------------------------------------------

PeakLimiter::PeakLimiter(int rate, float release)
    : ceiling_(std::pow(10.0f, (kCeilingDb - kMarginDb) / 20.0f)),
      release_(1.0f - std::exp(-1.0f / (std::max(release, 1e-3f) * static_cast<float>(rate)))),
      delay_(static_cast<std::size_t>(2 * latency()), 0.0f),
      wanted_(kLookahead + 1, 1.0f),
      window_(kLookahead, 1.0f),
      windowSum_(kLookahead) {}

// Starts from the current gain, not 1, so a reduction still under way counts in the new period.
void PeakLimiter::resetStats() {
  lowest_ = gain_;
  samples_ = limited_ = 0;
}

// A peak seen now belongs to the sample TruePeak::kDelay back; the gain each sample wants is the
// least of the wants of the look-ahead ahead of it, averaged over the look-ahead, so the gain
// glides down and is at its lowest when the peak goes out.
void PeakLimiter::process(float* lr, int frames) {
  const int lat = latency();
  for (int f = 0; f < frames; ++f) {
    float& l = lr[2 * f];
    float& r = lr[2 * f + 1];
    const float peak = std::max(peakL_.push(l), peakR_.push(r));
    // With the ceiling near 0.866 (-1.25 dB), a peak of 1.732 wants a gain of 0.5.
    wanted_[static_cast<std::size_t>(wantedAt_)] = peak > ceiling_ ? ceiling_ / peak : 1.0f;
    wantedAt_ = wantedAt_ == kLookahead ? 0 : wantedAt_ + 1;
    // One want of 0.5 holds the minimum down for 65 samples, so the 64-long average gets all the
    // way to 0.5. It is there when the peak's sample leaves the delay, 64 + 6 = 70 samples after
    // it came in. Changing either ring's length or the delay alone breaks this match.
    float least = 1.0f;
    for (float w : wanted_) least = std::min(least, w);
    windowSum_ += least - window_[static_cast<std::size_t>(windowAt_)];
    window_[static_cast<std::size_t>(windowAt_)] = least;
    windowAt_ = windowAt_ + 1 == kLookahead ? 0 : windowAt_ + 1;
    const float smooth = std::min(1.0f, static_cast<float>(windowSum_ / kLookahead));
    // Falls at once, since the average is already a ramp, but rises by a fixed share of the
    // remaining distance per sample.
    gain_ = smooth < gain_ ? smooth : gain_ + (smooth - gain_) * release_;
    if (gain_ > 0.9995f) gain_ = 1.0f;  // the last hundredth of a decibel
    // The old frame is read before the new one overwrites it, which makes the delay exactly lat
    // frames. Both channels share one gain, so the stereo image does not shift.
    const std::size_t at = static_cast<std::size_t>(2 * delayAt_);
    const float outL = delay_[at] * gain_, outR = delay_[at + 1] * gain_;
    delay_[at] = l;
    delay_[at + 1] = r;
    delayAt_ = delayAt_ + 1 == lat ? 0 : delayAt_ + 1;
    l = outL;
    r = outR;
    lowest_ = std::min(lowest_, gain_);
    ++samples_;
    limited_ += gain_ < 1.0f ? 1 : 0;
  }
}

// --- The mixer ------------------------------------------------------------------------------

Mixer::Mixer(std::vector<AudioClip> clips, int voices)
    : clips_(std::move(clips)), voices_(static_cast<std::size_t>(std::max(voices, 0))), limiter_(kRate) {
  data_.reserve(clips_.size());
  for (const AudioClip& c : clips_) {
    std::vector<float> d(c.samples.size() + 1, 0.0f);
    for (std::size_t i = 0; i < c.samples.size(); ++i) d[i] = static_cast<float>(c.samples[i]) / 32768.0f;
    // The guard sample the interpolation reads past the end: a loop's start, else silence.
    if (c.loop && !c.samples.empty()) d.back() = d.front();
    data_.push_back(std::move(d));
  }
  // stop() treats this capacity as the limit on tails, so adding a tail does not reallocate during
  // play.
  tails_.reserve(voices_.size());
}

// Linear search; with duplicate names the first clip wins.
int Mixer::clipOf(std::string_view name) const {
  for (std::size_t i = 0; i < clips_.size(); ++i) {
    if (clips_[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// An index out of range leaves the voice as it was. Once past that check the old sound is stopped,
// even if the new clip is empty or the offset lies beyond its end.
void Mixer::start(int voice, int clip, float gain, float pitch, float pan, bool loop, double offset) {
  if (voice < 0 || voice >= voiceCount() || clip < 0 || clip >= static_cast<int>(clips_.size())) return;
  stop(voice);
  const AudioClip& c = clips_[static_cast<std::size_t>(clip)];
  if (c.samples.empty() || c.rate <= 0) return;
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  const double length = static_cast<double>(c.samples.size());
  // From here on positions are in clip samples: 2.5 s into a 32000-sample loop at 32 kHz is 80000,
  // wrapped to 16000. A one-shot of that length would not start.
  double pos = std::max(0.0, offset) * c.rate;
  if (loop) pos = std::fmod(pos, length);
  if (pos >= length) return;
  v.clip = clip;
  v.pos = pos;
  // Clip samples per output frame: a 32 kHz clip at pitch 1.5 steps by exactly 1. The lower clamp
  // keeps the position moving forward.
  v.step = static_cast<double>(c.rate) / kRate * std::clamp(pitch, 0.01f, 16.0f);
  v.target = std::max(gain, 0.0f);
  // A loop fades in (it may start anywhere in its wave); a one-shot starts with its own attack.
  v.gain = loop ? 0.0f : v.target;
  v.pan = v.panTarget = pan;
  v.loop = loop;
  v.fading = false;
}

void Mixer::adjust(int voice, float gain, float pan) {
  if (voice < 0 || voice >= voiceCount()) return;
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  v.target = std::max(gain, 0.0f);
  v.panTarget = pan;
}

// Moves the sound to the tails with a target of 0 and clears the slot, so the voice can be started
// again at once while the old sound fades. A loop stopped before its first render still has gain 0
// and leaves no tail.
void Mixer::stop(int voice) {
  if (voice < 0 || voice >= voiceCount()) return;
  Voice& v = voices_[static_cast<std::size_t>(voice)];
  if (v.clip >= 0 && v.gain > kSilent) {
    v.fading = true;
    v.target = 0.0f;
    if (tails_.size() == tails_.capacity()) tails_.erase(tails_.begin());  // the oldest tail ends at once
    tails_.push_back(v);
  }
  v = Voice{};
}

// False straight after stop(), even while the tail is still heard; a one-shot turns false when
// mixVoice reaches its end.
bool Mixer::playing(int voice) const {
  return voice >= 0 && voice < voiceCount() && voices_[static_cast<std::size_t>(voice)].clip >= 0;
}

// Seconds of clip material, not of elapsed time: at pitch 2 it runs twice as fast, and in a loop
// it wraps.
double Mixer::tell(int voice) const {
  if (!playing(voice)) return 0.0;
  const Voice& v = voices_[static_cast<std::size_t>(voice)];
  return v.pos / clips_[static_cast<std::size_t>(v.clip)].rate;
}

void Mixer::mixVoice(Voice& v, float* lr, int frames) {
  const std::vector<float>& d = data_[static_cast<std::size_t>(v.clip)];
  const double length = static_cast<double>(d.size() - 1);
  // Depends on the chunk's length, so a short last chunk follows at the same speed. A full chunk
  // keeps exp(-64/384), about 0.85, of the distance to the target; a tail from gain 1 is dropped
  // after 56 chunks, about 75 ms.
  const float follow = std::exp(-static_cast<float>(frames) / (kSmoothing * kRate));
  float l0, r0, l1, r1;
  panGains(v.pan, l0, r0);
  l0 *= v.gain, r0 *= v.gain;
  v.gain = v.target + (v.gain - v.target) * follow;
  v.pan = v.panTarget + (v.pan - v.panTarget) * follow;
  panGains(v.pan, l1, r1);
  l1 *= v.gain, r1 *= v.gain;
  const float dl = (l1 - l0) / static_cast<float>(frames), dr = (r1 - r0) / static_cast<float>(frames);
  for (int f = 0; f < frames; ++f) {
    const std::size_t i = static_cast<std::size_t>(v.pos);
    const float frac = static_cast<float>(v.pos - static_cast<double>(i));
    // For the last sample, i + 1 is the guard sample; length leaves it out, so the read stays
    // inside d.
    const float s = d[i] + (d[i + 1] - d[i]) * frac;
    lr[2 * f] += s * (l0 + dl * static_cast<float>(f));
    lr[2 * f + 1] += s * (r0 + dr * static_cast<float>(f));
    v.pos += v.step;
    if (v.pos >= length) {
      if (!v.loop) {
        v.clip = -1;
        return;
      }
      // A remainder rather than one subtraction, because a high pitch on a very short loop can
      // step over several lengths at once.
      v.pos = std::fmod(v.pos, length);
    }
  }
}

void Mixer::render(float* lr, int frames) {
  std::fill(lr, lr + 2 * static_cast<std::ptrdiff_t>(std::max(frames, 0)), 0.0f);
  // Leaves before the limiter, so its delay line keeps the last 70 frames and plays them on
  // resuming.
  if (paused_) return;
  for (int at = 0; at < frames; at += kChunk) {
    const int n = std::min(kChunk, frames - at);
    float* out = lr + 2 * at;
    for (Voice& v : voices_) {
      if (v.clip >= 0) mixVoice(v, out, n);
    }
    for (Voice& v : tails_) {
      if (v.clip >= 0) mixVoice(v, out, n);
    }
    std::erase_if(tails_, [](const Voice& v) { return v.clip < 0 || v.gain <= kSilent; });
  }
  // Runs even when no voice plays, to let the delayed frames out and the gain recover.
  limiter_.process(lr, frames);
}

// --- The device -----------------------------------------------------------------------------

MixerDevice::MixerDevice(std::vector<AudioClip> clips, int voices) : mixer_(std::move(clips), voices) {}

// Gaps in the numbering are filled with -1, and a name the mixer lacks also stores -1, which the
// mixer's start() ignores.
bool MixerDevice::prepare(int clip, std::string_view name) {
  if (clip < 0) return false;
  if (clip >= static_cast<int>(clipOf_.size())) clipOf_.resize(static_cast<std::size_t>(clip) + 1, -1);
  clipOf_[static_cast<std::size_t>(clip)] = mixer_.clipOf(name);
  return clipOf_[static_cast<std::size_t>(clip)] >= 0;
}

void MixerDevice::start(int voice, int clip, float gain, float pitch, float pan, bool loop, double offset) {
  if (clip < 0 || clip >= static_cast<int>(clipOf_.size())) return;
  mixer_.start(voice, clipOf_[static_cast<std::size_t>(clip)], gain, pitch, pan, loop, offset);
}

void MixerDevice::beginFrame(double now, float) {
  if (!sink_ || mixer_.paused()) return;
  // Counted from absolute time, so rounding does not build up: at 144 frames a second the blocks
  // are 333, 334, 333 frames.
  const long long until = std::llround(now * Mixer::kRate);
  // A frame's worth at a time; a jump of game time (a long hitch) is at most ten seconds of it.
  long long todo = std::min<long long>(until - rendered_, 10LL * Mixer::kRate);
  rendered_ = std::max(rendered_, until);
  while (todo > 0) {
    const int n = static_cast<int>(std::min<long long>(todo, 4096));
    buffer_.resize(static_cast<std::size_t>(2 * n));
    mixer_.render(buffer_.data(), n);
    // The buffer is reused by the next block, so the sink must use or copy the samples before it
    // returns.
    sink_(buffer_.data(), n);
    todo -= n;
  }
}

// --- WAV files --------------------------------------------------------------------------------

namespace {

void put32(char* at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put16(char* at, std::uint16_t v) {
  at[0] = static_cast<char>(v & 0xFF);
  at[1] = static_cast<char>(v >> 8);
}

// A frame is 4 bytes, two 16-bit samples. One second at 48 kHz gives 192000 data bytes and a RIFF
// size of 192036, which leaves out the first 8 bytes of the file.
std::array<char, 44> wavHeader(int rate, long long frames) {
  std::array<char, 44> h{};
  const auto bytes = static_cast<std::uint32_t>(std::min<long long>(frames * 4, 0xFFFFFFF0LL));
  std::memcpy(h.data(), "RIFF", 4);
  put32(h.data() + 4, 36 + bytes);
  std::memcpy(h.data() + 8, "WAVEfmt ", 8);
  put32(h.data() + 16, 16);
  put16(h.data() + 20, 1);  // PCM
  put16(h.data() + 22, 2);  // stereo
  put32(h.data() + 24, static_cast<std::uint32_t>(rate));
  put32(h.data() + 28, static_cast<std::uint32_t>(rate * 4));
  put16(h.data() + 32, 4);
  put16(h.data() + 34, 16);
  std::memcpy(h.data() + 36, "data", 4);
  put32(h.data() + 40, bytes);
  return h;
}

}  // namespace

bool WavWriter::open(const std::filesystem::path& path, int rate, std::string* error) {
  out_.open(path, std::ios::binary | std::ios::trunc);
  rate_ = rate;
  frames_ = 0;
  failed_ = false;
  if (!out_) {
    if (error) *error = "cannot open " + path.string() + " for writing";
    return false;
  }
  // Holds the 44 bytes with a data size of 0; close() writes over them once the frame count is
  // known.
  const auto h = wavHeader(rate, 0);
  out_.write(h.data(), static_cast<std::streamsize>(h.size()));
  return static_cast<bool>(out_);
}

// Clamps before scaling, as a value beyond full scale would not fit 16 bits; 1 and -1 become 32767
// and -32767.
void WavWriter::write(const float* lr, int frames) {
  if (!out_.is_open() || frames <= 0) return;
  buffer_.resize(static_cast<std::size_t>(2 * frames));
  for (std::size_t i = 0; i < buffer_.size(); ++i)
    buffer_[i] = static_cast<std::int16_t>(std::lround(std::clamp(lr[i], -1.0f, 1.0f) * 32767.0f));
  // Little-endian on every machine the game runs on.
  out_.write(reinterpret_cast<const char*>(buffer_.data()), static_cast<std::streamsize>(buffer_.size() * 2));
  if (!out_) failed_ = true;
  frames_ += frames;
}

// Does nothing and reports success when no file is open. The stream is closed before the check
// because closing flushes the last buffered bytes, and that can fail too.
bool WavWriter::close(std::string* error) {
  if (!out_.is_open()) return true;
  const auto h = wavHeader(rate_, frames_);
  out_.seekp(0);
  out_.write(h.data(), static_cast<std::streamsize>(h.size()));
  out_.close();
  if (failed_ || out_.fail()) {
    if (error) *error = "the sound could not be written in full (is the disk full?)";
    return false;
  }
  return true;
}

}  // namespace engine

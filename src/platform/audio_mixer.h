// The game's own mix: the voices the audio service starts are mixed here into stereo at 48 kHz,
// through a true-peak limiter on the master, by the same code on every host. The desktop and the
// page stream the mix to their sound device (host/openal_audio.cpp); --audio-out renders it in
// step with game time into a WAV file, so a run's soundtrack is the same every time it runs.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio.h"

namespace engine {

// A sound as the synthesiser made it: 16-bit mono samples at `rate`.
struct AudioClip {
  std::string name;
  std::vector<std::int16_t> samples;
  int rate = 32000;
  bool loop = false;
  float seconds() const { return rate > 0 ? static_cast<float>(samples.size()) / static_cast<float>(rate) : 0.0f; }
};

// Four times oversampled peaks of one channel (a polyphase windowed-sinc interpolator, 12 taps a
// phase, as the loudness standard's true-peak meter does it). Each push returns the largest
// magnitude among the sample and the three points after it, as of kDelay samples ago.
class TruePeak {
 public:
  static constexpr int kTaps = 12;
  static constexpr int kDelay = kTaps / 2;
  TruePeak();
  float push(float x);

 private:
  std::array<std::array<float, kTaps>, 4> phases_{};
  std::array<float, kTaps> history_{};
  int at_ = 0;
};

// The master's limiter: a look-ahead true-peak ceiling. It does nothing until a peak would pass
// the ceiling; then it lowers the gain smoothly over the look-ahead so the peak arrives under it,
// and lets go over `release` seconds. The output lags the input by latency() samples.
class PeakLimiter {
 public:
  static constexpr float kCeilingDb = -1.0f;  // dBTP
  static constexpr float kMarginDb = 0.25f;   // for the interpolator's own error
  static constexpr int kLookahead = 64;       // samples (1.3 ms at 48 kHz)

  explicit PeakLimiter(int rate, float release = 0.2f);
  // Interleaved stereo, in place.
  void process(float* lr, int frames);
  int latency() const { return kLookahead + TruePeak::kDelay; }
  float gain() const { return gain_; }
  // The lowest gain since the last resetStats(), and the share of samples it was below 1.
  float lowestGain() const { return lowest_; }
  double limitedShare() const { return samples_ > 0 ? static_cast<double>(limited_) / static_cast<double>(samples_) : 0.0; }
  void resetStats();

 private:
  float ceiling_, release_;
  TruePeak peakL_, peakR_;
  std::vector<float> delay_;   // interleaved, latency() frames
  std::vector<float> wanted_;  // the gains wanted, the last kLookahead + 1
  std::vector<float> window_;  // their running minima, the last kLookahead
  int delayAt_ = 0, wantedAt_ = 0, windowAt_ = 0;
  double windowSum_ = 0.0;
  float gain_ = 1.0f, lowest_ = 1.0f;
  long long samples_ = 0, limited_ = 0;
};

// Voices of clips, pitched and panned, into stereo. Gain changes ramp over a few milliseconds,
// loops fade in as they start and any voice stopped fades out, so nothing clicks.
class Mixer {
 public:
  static constexpr int kRate = 48000;

  explicit Mixer(std::vector<AudioClip> clips, int voices = 24);
  int voiceCount() const { return static_cast<int>(voices_.size()); }
  // -1 when there is no clip of that name.
  int clipOf(std::string_view name) const;
  const std::vector<AudioClip>& clips() const { return clips_; }

  // Indexes out of range are ignored. `offset` is seconds into the clip (loops wrap it).
  void start(int voice, int clip, float gain, float pitch, float pan, bool loop, double offset = 0.0);
  void adjust(int voice, float gain, float pan);
  void stop(int voice);
  bool playing(int voice) const;
  double tell(int voice) const;

  // Adds nothing while paused: time stands still for the voices.
  void setPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // Interleaved stereo floats, the limiter applied.
  void render(float* lr, int frames);
  PeakLimiter& limiter() { return limiter_; }
  const PeakLimiter& limiter() const { return limiter_; }

 private:
  struct Voice {
    int clip = -1;
    double pos = 0.0, step = 1.0;  // in the clip's samples
    float gain = 0.0f, target = 0.0f;
    float pan = 0.0f, panTarget = 0.0f;
    bool loop = false, fading = false;  // fading: stopped, ramping to silence
  };
  void mixVoice(Voice& v, float* lr, int frames);

  std::vector<AudioClip> clips_;
  std::vector<std::vector<float>> data_;  // the clips as floats, one guard sample past the end
  std::vector<Voice> voices_;
  std::vector<Voice> tails_;  // stopped voices fading out
  PeakLimiter limiter_;
  bool paused_ = false;
};

// The audio device over the mixer. By itself it only mixes when asked (render()); given a sink,
// it renders the mix in step with game time at the start of every frame, the sound of the
// frame just past, and hands it over (--audio-out).
class MixerDevice : public AudioDevice {
 public:
  using Sink = std::function<void(const float* lr, int frames)>;

  explicit MixerDevice(std::vector<AudioClip> clips, int voices = 24);
  void renderInGameTime(Sink sink) { sink_ = std::move(sink); }

  std::string describe() const override { return "the game's mixer"; }
  int voiceCount() const override { return mixer_.voiceCount(); }
  bool prepare(int clip, std::string_view name) override;
  void beginFrame(double now, float dt) override;
  void start(int voice, int clip, float gain, float pitch, float pan, bool loop, double offset) override;
  void adjust(int voice, float gain, float pan) override { mixer_.adjust(voice, gain, pan); }
  void stop(int voice) override { mixer_.stop(voice); }
  bool playing(int voice) const override { return mixer_.playing(voice); }
  double tell(int voice) const override { return mixer_.tell(voice); }
  void setPaused(bool paused) override { mixer_.setPaused(paused); }
  float limiterGain() const override { return mixer_.limiter().gain(); }

  Mixer& mixer() { return mixer_; }
  void render(float* lr, int frames) { mixer_.render(lr, frames); }

 private:
  Mixer mixer_;
  std::vector<int> clipOf_;  // the service's clip number -> the mixer's
  Sink sink_;
  long long rendered_ = 0;  // frames of game time rendered
  std::vector<float> buffer_;
};

// A 16-bit stereo WAV file written as it goes; its sizes are filled in by close().
class WavWriter {
 public:
  bool open(const std::filesystem::path& path, int rate, std::string* error);
  void write(const float* lr, int frames);
  bool close(std::string* error);
  bool isOpen() const { return out_.is_open(); }
  long long frames() const { return frames_; }

 private:
  std::ofstream out_;
  std::vector<std::int16_t> buffer_;
  long long frames_ = 0;
  int rate_ = 0;
  bool failed_ = false;
};

}  // namespace engine

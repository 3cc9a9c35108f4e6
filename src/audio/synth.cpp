#include "audio/synth.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <sstream>

#include "audio/sound_names.h"

namespace audio {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
constexpr int kFilterEvery = 16;  // samples between updates of a sweeping filter

// One cycle of a sine, looked up with linear interpolation: the synthesiser's hot path.
struct SineTable {
  static constexpr int kSize = 4096;
  std::array<float, kSize + 1> v{};
  SineTable() {
    for (int i = 0; i <= kSize; ++i) v[i] = static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * i / kSize));
  }
  float at(float phase) const {  // phase in [0, 1); anything else is held to it
    const float x = phase * kSize;
    const int i = std::clamp(static_cast<int>(x), 0, kSize - 1);
    return v[i] + (v[i + 1] - v[i]) * (x - static_cast<float>(i));
  }
};
const SineTable& sineTable() {
  static const SineTable table;
  return table;
}

// The fractional part of a phase, in [0, 1) for any phase, negative too (a cast, not floor():
// this is per sample).
float wrap01(float p) {
  float f = p - static_cast<float>(static_cast<int>(p));
  if (f < 0.0f) f += 1.0f;
  return f < 1.0f ? f : 0.0f;
}

// tanh's shape without its cost: soft above about ±1, never past ±1.
float saturate(float x) {
  x = std::clamp(x, -3.0f, 3.0f);
  return x * (27.0f + x * x) / (27.0f + 9.0f * x * x);
}

// The envelope sample by sample: attack, hold, an exponential decay towards the sustain level
// (plucks and bells fall like real ones) while the gate is open, then a quadratic release.
class EnvelopeRun {
 public:
  EnvelopeRun(const Envelope& e, float gate, int rate) : e_(e), gate_(gate) {
    fall_ = e.decay > 0.0f ? std::exp(-4.0f / (e.decay * static_cast<float>(rate))) : 0.0f;
  }
  float next(float t) {
    if (t < gate_) {
      level_ = open(t);
      return level_;
    }
    const float r = t - gate_;
    if (e_.release <= 0.0f || r >= e_.release) return 0.0f;
    const float x = 1.0f - r / e_.release;
    return level_ * x * x;
  }

 private:
  float open(float t) {
    if (t < e_.attack) return t / e_.attack;
    if (t < e_.attack + e_.hold) return 1.0f;
    g_ *= fall_;
    return e_.sustain + (1.0f - e_.sustain) * g_;
  }
  Envelope e_;
  float gate_, fall_, g_ = 1.0f, level_ = 0.0f;
};

// A biquad (the usual second-order sections), recomputed as its cutoff moves.
struct Biquad {
  float b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
  float x1 = 0, x2 = 0, y1 = 0, y2 = 0;

  void set(Filter kind, float cutoff, float q, int rate) {
    cutoff = std::clamp(cutoff, 20.0f, rate * 0.45f);
    const float w = kTwoPi * cutoff / static_cast<float>(rate);
    const float c = std::cos(w), alpha = std::sin(w) / (2.0f * std::max(q, 0.1f));
    const float a0 = 1.0f + alpha;
    switch (kind) {
      case Filter::LowPass:
        b0 = (1.0f - c) * 0.5f, b1 = 1.0f - c, b2 = (1.0f - c) * 0.5f;
        break;
      case Filter::HighPass:
        b0 = (1.0f + c) * 0.5f, b1 = -(1.0f + c), b2 = (1.0f + c) * 0.5f;
        break;
      case Filter::BandPass:
        b0 = alpha, b1 = 0.0f, b2 = -alpha;
        break;
      case Filter::None:
        b0 = a0, b1 = 0.0f, b2 = 0.0f;
        break;
    }
    a1 = -2.0f * c, a2 = 1.0f - alpha;
    b0 /= a0, b1 /= a0, b2 /= a0, a1 /= a0, a2 /= a0;
  }
  float run(float x) {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

struct Noise {
  std::uint32_t state;
  explicit Noise(std::uint32_t seed) : state(seed ? seed : 1u) {}
  float next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return static_cast<float>(state) / 2147483648.0f - 1.0f;
  }
};

// A hard edge rounded off over a sample on either side (the polynomial band-limited step), so
// saws and squares do not fold their overtones back down into whistles on high notes. `t` is
// the phase since the edge, `dt` the phase step of one sample.
float edge(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0f;
  }
  if (t > 1.0f - dt) {
    t = (t - 1.0f) / dt;
    return t * t + t + t + 1.0f;
  }
  return 0.0f;
}

float waveAt(Wave w, float phase, float pulseWidth, float dt) {
  switch (w) {
    case Wave::Sine: return sineTable().at(phase);
    case Wave::Triangle: return 1.0f - 4.0f * std::abs(phase - 0.5f);
    case Wave::Square:
      return (phase < pulseWidth ? 1.0f : -1.0f) + edge(phase, dt) - edge(wrap01(phase + 1.0f - pulseWidth), dt);
    case Wave::Saw: return 2.0f * phase - 1.0f - edge(phase, dt);
    case Wave::Noise: return 0.0f;
  }
  return 0.0f;
}

// The frequency at time t: an exponential glide, like a voice or an engine spinning up.
float freqAt(const Layer& l, float t) {
  float f = l.freq;
  if (l.freqEnd > 0.0f) {
    const float span = l.glide > 0.0f ? l.glide : std::max(l.gate, 1e-3f);
    const float u = std::min(t / span, 1.0f);
    f = l.freq * std::pow(l.freqEnd / l.freq, u);
  }
  if (l.vibratoDepth > 0.0f) f *= 1.0f + 0.0578f * l.vibratoDepth * sineTable().at(wrap01(l.vibratoHz * t));
  return f;
}

float cutoffAt(const Layer& l, float t) {
  if (l.cutoffEnd <= 0.0f) return l.cutoff;
  const float u = std::min(t / std::max(l.gate, 1e-3f), 1.0f);
  return l.cutoff * std::pow(l.cutoffEnd / l.cutoff, u);
}

}  // namespace

float layerSeconds(const Layer& l) { return l.delay + l.gate + l.env.release; }

void renderLayer(const Layer& l, std::vector<float>& out, std::size_t at, int rate) {
  const float kDt = 1.0f / static_cast<float>(rate);
  const std::size_t start = at + static_cast<std::size_t>(l.delay * static_cast<float>(rate));
  const std::size_t count = static_cast<std::size_t>((l.gate + l.env.release) * static_cast<float>(rate)) + 1;
  if (out.size() < start + count) out.resize(start + count, 0.0f);
  Biquad filter;
  if (l.filter != Filter::None) filter.set(l.filter, l.cutoff, l.resonance, rate);
  Noise noise(l.seed);
  EnvelopeRun env(l.env, l.gate, rate);
  const bool steady = l.freqEnd <= 0.0f && l.vibratoDepth <= 0.0f;
  float phase = 0.0f, phase2 = 0.0f, modPhase = 0.0f;
  const float detune = std::exp2(l.detune / 1200.0f);
  float index = l.fmIndex;
  const float driveGain = l.drive > 0.0f ? 1.0f / saturate(l.drive) : 1.0f;
  const float indexFall = l.fmDecay > 0.0f ? std::exp(-std::log(3.0f) / (l.fmDecay * static_cast<float>(rate))) : 1.0f;
  float* dst = out.data() + start;
  for (std::size_t i = 0; i < count; ++i) {
    const float t = static_cast<float>(i) * kDt;
    const float f = steady ? l.freq : freqAt(l, t);
    float s;
    if (l.wave == Wave::Noise) {
      s = noise.next();
    } else {
      float p = phase;
      if (l.fmRatio > 0.0f) {
        p = wrap01(p + index * sineTable().at(modPhase) * (1.0f / kTwoPi));
        index *= indexFall;
        modPhase = wrap01(modPhase + f * l.fmRatio * kDt);
      }
      s = waveAt(l.wave, p, l.pulseWidth, f * kDt);
      if (l.detune != 0.0f) {
        s = 0.5f * (s + waveAt(l.wave, phase2, l.pulseWidth, f * detune * kDt));
        phase2 = wrap01(phase2 + f * detune * kDt);
      }
      phase = wrap01(phase + f * kDt);
    }
    if (l.filter != Filter::None) {
      if (l.cutoffEnd > 0.0f && i % kFilterEvery == 0) {
        Biquad next = filter;
        next.set(l.filter, cutoffAt(l, t), l.resonance, rate);
        filter.b0 = next.b0, filter.b1 = next.b1, filter.b2 = next.b2, filter.a1 = next.a1, filter.a2 = next.a2;
      }
      s = filter.run(s);
    }
    if (l.drive > 0.0f) s = saturate(s * l.drive) * driveGain;
    dst[i] += s * env.next(t) * l.gain;
  }
}

namespace {

// The room a piece at a time: four comb filters, two all-passes and the mix, each in pieces of
// at most kPiece samples, so that no piece of a long loop takes long.
class ReverbRun {
 public:
  ReverbRun(std::vector<float>& samples, float wet, bool wrap, int rate)
      : samples_(samples), wet_(wet), wrap_(wrap), rate_(rate) {
    const std::size_t tail = wrap ? 0 : static_cast<std::size_t>(2.5f * static_cast<float>(rate));
    wetOut_.assign(samples.size() + tail, 0.0f);
  }
  // True when the room is mixed in.
  bool step() {
    if (stage_ < kCombs.size()) comb(kCombs[stage_]);
    else if (stage_ < kCombs.size() + kAllpasses.size()) allpass(kAllpasses[stage_ - kCombs.size()]);
    else if (stage_ == kCombs.size() + kAllpasses.size()) mix();
    return stage_ > kCombs.size() + kAllpasses.size();
  }

 private:
  static constexpr std::size_t kPiece = 1 << 18;
  // Delay lengths (in samples) with no common factors, so the echoes never line up into a tone.
  static constexpr std::array<int, 4> kCombs = {1213, 1327, 1451, 1559};
  static constexpr std::array<int, 2> kAllpasses = {389, 149};

  // A stage begins: a clear delay line of its length.
  void begin(int len) {
    if (k_ > 0) return;
    line_.assign(static_cast<std::size_t>(len), 0.0f);
    low_ = 0.0f;
    pos_ = 0;
  }
  void next() {
    ++stage_;
    k_ = 0;
  }
  void comb(int len) {
    constexpr float feedback = 0.80f, damp = 0.35f;
    begin(len);
    const std::size_t n = samples_.size(), tail = wetOut_.size() - n;
    // A loop first hears its own last seconds, so that its start carries the echoes of its end
    // (they die away well within them).
    const std::size_t warm = wrap_ ? std::min(n, static_cast<std::size_t>(3 * rate_)) : 0;
    const std::size_t end = std::min(warm + n + tail, k_ + kPiece);
    for (std::size_t k = k_; k < end; ++k) {
      float in = 0.0f;
      if (wrap_) in = samples_[k < warm ? n - warm + k : k - warm];  // the end, then from the start
      else if (k < n) in = samples_[k];
      const float delayed = line_[pos_];
      low_ = delayed * (1.0f - damp) + low_ * damp;
      line_[pos_] = in + low_ * feedback;
      if (++pos_ == line_.size()) pos_ = 0;
      if (k >= warm) wetOut_[k - warm] += delayed * 0.25f;
    }
    k_ = end;
    if (end == warm + n + tail) next();
  }
  void allpass(int len) {
    begin(len);
    const std::size_t end = std::min(wetOut_.size(), k_ + kPiece);
    for (std::size_t k = k_; k < end; ++k) {
      float& s = wetOut_[k];
      const float delayed = line_[pos_];
      const float out = delayed - 0.5f * s;
      line_[pos_] = s + 0.5f * delayed;
      if (++pos_ == line_.size()) pos_ = 0;
      s = out;
    }
    k_ = end;
    if (end == wetOut_.size()) next();
  }
  void mix() {
    samples_.resize(wetOut_.size(), 0.0f);
    for (std::size_t i = 0; i < samples_.size(); ++i) samples_[i] = samples_[i] * (1.0f - wet_ * 0.5f) + wetOut_[i] * wet_;
    next();
  }

  std::vector<float>& samples_;
  std::vector<float> wetOut_;
  float wet_;
  bool wrap_;
  int rate_;
  std::size_t stage_ = 0, k_ = 0;
  std::vector<float> line_;
  float low_ = 0.0f;
  std::size_t pos_ = 0;
};

}  // namespace

void reverb(std::vector<float>& samples, float wet, bool wrap, int rate) {
  ReverbRun run(samples, wet, wrap, rate);
  while (!run.step()) {
  }
}

void wrapLoop(std::vector<float>& samples, float seconds, int rate) {
  const std::size_t n = std::max<std::size_t>(1, static_cast<std::size_t>(std::max(seconds, 0.0f) * static_cast<float>(rate)));
  if (samples.size() < n) samples.resize(n, 0.0f);
  for (std::size_t i = n; i < samples.size(); ++i) samples[(i - n) % n] += samples[i];
  samples.resize(n);
}

Clip finish(std::string name, const std::vector<float>& samples, float peak, bool loop, int rate) {
  float top = 0.0f;
  for (float s : samples) top = std::max(top, std::abs(s));
  const float scale = top > 0.0f ? peak * 32767.0f / top : 0.0f;
  Clip clip;
  clip.name = std::move(name);
  clip.loop = loop;
  clip.rate = rate;
  clip.samples.resize(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i)
    clip.samples[i] = static_cast<std::int16_t>(std::lround(std::clamp(samples[i] * scale, -32767.0f, 32767.0f)));
  if (!loop && !clip.samples.empty()) {
    // The last few milliseconds fade out, so no one-shot ends on a click.
    const std::size_t fade = std::min<std::size_t>(clip.samples.size(), static_cast<std::size_t>(rate / 200));
    for (std::size_t i = 0; i < fade; ++i) {
      auto& s = clip.samples[clip.samples.size() - 1 - i];
      s = static_cast<std::int16_t>(s * static_cast<float>(i) / static_cast<float>(fade));
    }
  }
  return clip;
}

namespace {

// "freq 0 is out of range (1 to 20000)" when v is outside [lo, hi] (NaN is outside everything).
void within(std::ostringstream& out, const char* field, float v, float lo, float hi) {
  if (v >= lo && v <= hi) return;
  if (out.tellp() > 0) out << "; ";
  out << field << " " << v << " is out of range (" << lo << " to " << hi << ")";
}
// Zero, or within [lo, hi].
void offOr(std::ostringstream& out, const char* field, float v, float lo, float hi) {
  if (v == 0.0f) return;
  within(out, field, v, lo, hi);
}

constexpr float kLongest = 600.0f;  // seconds: no note or sound is longer than the music

}  // namespace

std::string checkLayer(const Layer& l) {
  std::ostringstream out;
  within(out, "freq", l.freq, 1.0f, 20000.0f);
  offOr(out, "freqEnd", l.freqEnd, 1.0f, 20000.0f);
  within(out, "glide", l.glide, 0.0f, kLongest);
  within(out, "vibratoHz", l.vibratoHz, 0.0f, 50.0f);
  within(out, "vibratoDepth", l.vibratoDepth, 0.0f, 12.0f);
  within(out, "pulseWidth", l.pulseWidth, 0.01f, 0.99f);
  within(out, "fmRatio", l.fmRatio, 0.0f, 32.0f);
  within(out, "fmIndex", l.fmIndex, 0.0f, 64.0f);
  within(out, "fmDecay", l.fmDecay, 0.0f, kLongest);
  within(out, "detune", l.detune, -1200.0f, 1200.0f);
  within(out, "attack", l.env.attack, 0.0f, kLongest);
  within(out, "hold", l.env.hold, 0.0f, kLongest);
  within(out, "decay", l.env.decay, 0.0f, kLongest);
  within(out, "sustain", l.env.sustain, 0.0f, 1.0f);
  within(out, "release", l.env.release, 0.0f, kLongest);
  within(out, "gate", l.gate, 0.0f, kLongest);
  within(out, "cutoff", l.cutoff, 20.0f, 20000.0f);
  offOr(out, "cutoffEnd", l.cutoffEnd, 20.0f, 20000.0f);
  within(out, "resonance", l.resonance, 0.1f, 20.0f);
  within(out, "drive", l.drive, 0.0f, 20.0f);
  within(out, "gain", l.gain, -4.0f, 4.0f);
  within(out, "delay", l.delay, 0.0f, kLongest);
  return out.str();
}

std::string checkRecipe(const Recipe& r) {
  std::ostringstream out;
  const std::string name = "sound \"" + r.name + "\": ";
  if (r.name.empty()) return "a sound with no name";
  if (r.layers.empty()) return name + "no layers";
  for (std::size_t i = 0; i < r.layers.size(); ++i) {
    if (auto problem = checkLayer(r.layers[i]); !problem.empty())
      return name + "layer " + std::to_string(i + 1) + ": " + problem;
  }
  within(out, "peak", r.peak, 0.01f, 1.0f);
  offOr(out, "loop", r.loop, 0.01f, kLongest);
  if (out.tellp() > 0) return name + out.str();
  return {};
}

Clip make(const Recipe& recipe, std::string* error) {
  if (auto problem = checkRecipe(recipe); !problem.empty()) {
    if (error) *error = problem;
    Clip refused;
    refused.name = recipe.name;
    return refused;
  }
  std::vector<float> mix;
  for (const Layer& l : recipe.layers) renderLayer(l, mix);
  if (recipe.loop > 0.0f) wrapLoop(mix, recipe.loop, kSampleRate);
  return finish(recipe.name, mix, recipe.peak, recipe.loop > 0.0f, kSampleRate);
}

// The music's making: its notes a batch at a time, then the seam, the room and the scaling.
struct ClipMaker::Music {
  Score score;
  std::vector<float> mix;
  std::size_t note = 0;
  bool wrapped = false;
  std::unique_ptr<ReverbRun> room;
  bool finished = false;

  // One piece of work; false once there is none left.
  bool step(std::vector<Clip>& out, std::string& error) {
    if (finished) return false;
    if (note < score.notes.size()) {
      // About a millisecond of work: notes are short.
      for (int n = 0; n < 16 && note < score.notes.size(); ++n, ++note) {
        const Layer& l = score.notes[note];
        if (auto problem = checkLayer(l); !problem.empty()) {
          error = "sound \"music\": note " + std::to_string(note + 1) + ": " + problem;
          finished = true;
          return false;
        }
        renderLayer(l, mix, 0, kMusicRate);
      }
      return true;
    }
    if (!wrapped) {
      wrapLoop(mix, score.seconds, kMusicRate);
      wrapped = true;
      room = std::make_unique<ReverbRun>(mix, score.reverbWet, true, kMusicRate);
      return true;
    }
    if (!room->step()) return true;
    out.push_back(finish(std::string(sound::kMusic), mix, score.peak, true, kMusicRate));
    finished = true;
    return true;
  }
};

ClipMaker::ClipMaker() : recipes_(soundRecipes()), music_(std::make_unique<Music>()) {
  music_->score = musicScore();
  music_->mix.reserve(static_cast<std::size_t>((music_->score.seconds + 3.0f) * kMusicRate));
}

ClipMaker::~ClipMaker() = default;

bool ClipMaker::done() const { return !error_.empty() || (next_ >= recipes_.size() && music_->finished); }

bool ClipMaker::stepOnce() {
  if (next_ < recipes_.size()) {
    clips_.push_back(make(recipes_[next_++], &error_));
    return true;
  }
  return music_->step(clips_, error_);
}

bool ClipMaker::step(double budgetMs) {
  const auto began = std::chrono::steady_clock::now();
  do {
    if (done() || !stepOnce()) break;
  } while (!done() && std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began).count() < budgetMs);
  return done();
}

std::vector<Clip> ClipMaker::take() { return std::move(clips_); }

Clip makeMusic() {
  ClipMaker::Music music;
  music.score = musicScore();
  std::vector<Clip> out;
  std::string error;
  while (music.step(out, error)) {
  }
  return out.empty() ? Clip{} : out.front();
}

std::vector<Clip> makeAll() {
  ClipMaker maker;
  maker.step(1e12);
  return maker.take();
}

}  // namespace audio

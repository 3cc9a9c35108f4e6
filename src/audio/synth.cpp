#include "audio/synth.h"

#include <algorithm>
#include <array>
#include <cmath>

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
  float at(float phase) const {  // phase in [0, 1)
    const float x = phase * kSize;
    const int i = static_cast<int>(x);
    return v[i] + (v[i + 1] - v[i]) * (x - static_cast<float>(i));
  }
};
const SineTable& sineTable() {
  static const SineTable table;
  return table;
}

// The fractional part of a phase that is never negative (a cast, not floor(): this is per sample).
float wrap01(float p) { return p - static_cast<float>(static_cast<int>(p)); }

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
        p = wrap01(p + index * sineTable().at(modPhase) * (1.0f / kTwoPi) + 1.0f);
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
    dst[i] += s * env.next(t) * l.gain;
  }
}

void reverb(std::vector<float>& samples, float wet, bool wrap, int rate) {
  // Delay lengths (in samples) with no common factors, so the echoes never line up into a tone.
  constexpr std::array<int, 4> combs = {1213, 1327, 1451, 1559};
  constexpr std::array<int, 2> allpasses = {389, 149};
  constexpr float feedback = 0.80f, damp = 0.35f;
  const std::size_t n = samples.size();
  const std::size_t tail = wrap ? 0 : static_cast<std::size_t>(2.5f * static_cast<float>(rate));
  std::vector<float> wetOut(n + tail, 0.0f);
  for (int len : combs) {
    std::vector<float> line(static_cast<std::size_t>(len), 0.0f);
    float low = 0.0f;
    std::size_t pos = 0;
    // A loop first hears its own last seconds, so that its start carries the echoes of its end
    // (they die away well within them).
    const std::size_t warm = wrap ? std::min(n, static_cast<std::size_t>(3 * rate)) : 0;
    for (std::size_t k = 0; k < warm + n + tail; ++k) {
      float in = 0.0f;
      if (wrap) in = samples[k < warm ? n - warm + k : k - warm];  // the end, then from the start
      else if (k < n) in = samples[k];
      const float delayed = line[pos];
      low = delayed * (1.0f - damp) + low * damp;
      line[pos] = in + low * feedback;
      if (++pos == line.size()) pos = 0;
      if (k >= warm) wetOut[k - warm] += delayed * 0.25f;
    }
  }
  for (int len : allpasses) {
    std::vector<float> line(static_cast<std::size_t>(len), 0.0f);
    std::size_t pos = 0;
    for (float& s : wetOut) {
      const float delayed = line[pos];
      const float out = delayed - 0.5f * s;
      line[pos] = s + 0.5f * delayed;
      if (++pos == line.size()) pos = 0;
      s = out;
    }
  }
  samples.resize(wetOut.size(), 0.0f);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = samples[i] * (1.0f - wet * 0.5f) + wetOut[i] * wet;
}

void wrapLoop(std::vector<float>& samples, float seconds, int rate) {
  const std::size_t n = static_cast<std::size_t>(seconds * static_cast<float>(rate));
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

Clip make(const Recipe& recipe) {
  std::vector<float> mix;
  for (const Layer& l : recipe.layers) renderLayer(l, mix);
  if (recipe.loop > 0.0f) wrapLoop(mix, recipe.loop, kSampleRate);
  return finish(recipe.name, mix, recipe.peak, recipe.loop > 0.0f, kSampleRate);
}

std::vector<Clip> makeAll() {
  std::vector<Clip> out;
  for (const Recipe& r : soundRecipes()) out.push_back(make(r));
  out.push_back(makeMusic());
  return out;
}

}  // namespace audio

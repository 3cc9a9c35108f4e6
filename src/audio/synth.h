// The game's own small synthesiser: every sound the game plays is made here, from oscillators,
// noise, envelopes and filters, into 16-bit mono PCM when the game starts. A sound is a recipe
// of a few layers, each a handful of numbers (see sounds.cpp); the music is note data played by
// the same layers (music.cpp). Pure arithmetic on the standard library: the same recipe makes
// the same samples on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace audio {

constexpr int kSampleRate = 32000;  // of the effects
constexpr int kMusicRate = 16000;   // the music is soft and lowpassed: half the rate is plenty

enum class Wave { Sine, Triangle, Square, Saw, Noise };
enum class Filter { None, LowPass, HighPass, BandPass };

// Attack to full, hold, decay to the sustain level while the gate is open, release after it.
struct Envelope {
  float attack = 0.004f;
  float hold = 0.0f;
  float decay = 0.15f;
  float sustain = 0.0f;
  float release = 0.05f;
};

// One voice of a sound: an oscillator (optionally frequency-modulated by a sine at a ratio of
// its frequency) gliding from `freq` to `freqEnd`, shaped by an envelope and a filter whose
// cutoff can glide too.
struct Layer {
  Wave wave = Wave::Sine;
  float freq = 440.0f;
  float freqEnd = 0.0f;      // 0: no glide
  float glide = 0.0f;        // seconds the glide takes; 0: the whole gate
  float vibratoHz = 0.0f;
  float vibratoDepth = 0.0f;  // in semitones
  float pulseWidth = 0.5f;    // of the square
  float fmRatio = 0.0f;       // modulator frequency / carrier frequency; 0: no FM
  float fmIndex = 0.0f;       // modulation depth at the start...
  float fmDecay = 0.3f;       // ...falling to a third in this many seconds
  float detune = 0.0f;        // a second oscillator this many cents up, mixed in equally
  Envelope env;
  float gate = 0.1f;          // seconds before the release starts
  Filter filter = Filter::None;
  float cutoff = 2000.0f;
  float cutoffEnd = 0.0f;     // 0: no sweep; else swept over the gate
  float resonance = 0.707f;   // the filter's Q
  float gain = 1.0f;
  float delay = 0.0f;         // seconds from the sound's start
  std::uint32_t seed = 1;     // of the noise
};

struct Recipe {
  std::string name;
  std::vector<Layer> layers;
  float peak = 0.8f;      // the loudest sample, as a share of full scale
  float loop = 0.0f;      // > 0: a seamless loop of this many seconds
};

struct Clip {
  std::string name;
  std::vector<std::int16_t> samples;  // mono
  int rate = kSampleRate;              // samples a second
  bool loop = false;
  float seconds() const { return static_cast<float>(samples.size()) / static_cast<float>(rate); }
};

// Adds one layer into `out` (floats, `rate` a second) from sample `at`, growing it as needed.
void renderLayer(const Layer& layer, std::vector<float>& out, std::size_t at = 0, int rate = kSampleRate);
// How long a layer sounds, delay and release included.
float layerSeconds(const Layer& layer);
// A gentle room: a few combs and all-passes, mixed in at `wet`. The tail past the end is added
// into the start when `wrap`, so a loop's reverb carries over its seam.
void reverb(std::vector<float>& samples, float wet, bool wrap, int rate);
// Folds everything past `seconds` back onto the start, so the loop's tails ring on across its
// seam, and cuts it to that length.
void wrapLoop(std::vector<float>& samples, float seconds, int rate);
// Scales to `peak` and converts to 16-bit samples.
Clip finish(std::string name, const std::vector<float>& samples, float peak, bool loop, int rate);

Clip make(const Recipe& recipe);

// Every sound of the game (sounds.cpp) and the music (music.cpp), by name.
std::vector<Recipe> soundRecipes();
Clip makeMusic();
// Everything the game plays: the sounds and the music.
std::vector<Clip> makeAll();

}  // namespace audio

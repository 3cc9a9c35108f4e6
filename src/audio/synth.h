// The game's own small synthesiser: every sound the game plays is made here, from oscillators,
// noise, envelopes and filters, into 16-bit mono PCM when the game starts. A sound is a recipe
// of a few layers, each a handful of numbers (see sounds.cpp); the music is note data played by
// the same layers (music.cpp). Pure arithmetic on the standard library: the same recipe makes
// the same samples on every machine we build for (the golden checksums in the tests hold it to
// that). Every number of a recipe is checked before it is played: a recipe out of range is
// refused with its name, never played into a crash.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio_mixer.h"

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
  float drive = 0.0f;         // > 0: a soft saturation after the filter, adding overtones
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

using Clip = engine::AudioClip;

// Empty when every number of the recipe is in range; else what is wrong, naming the recipe, the
// layer and the field: "sound \"coin_tick\": layer 2: freq 0 is out of range (1 to 20000)".
std::string checkRecipe(const Recipe& recipe);
std::string checkLayer(const Layer& layer);

// Adds one layer into `out` (floats, `rate` a second) from sample `at`, growing it as needed.
void renderLayer(const Layer& layer, std::vector<float>& out, std::size_t at = 0, int rate = kSampleRate);
// How long a layer sounds, delay and release included.
float layerSeconds(const Layer& layer);
// A gentle room: a few combs and all-passes, mixed in at `wet`. The tail past the end is added
// into the start when `wrap`, so a loop's reverb carries over its seam.
void reverb(std::vector<float>& samples, float wet, bool wrap, int rate);
// Folds everything past `seconds` back onto the start, so the loop's tails ring on across its
// seam, and cuts it to that length (at least one sample).
void wrapLoop(std::vector<float>& samples, float seconds, int rate);
// Scales to `peak` and converts to 16-bit samples.
Clip finish(std::string name, const std::vector<float>& samples, float peak, bool loop, int rate);

// The recipe's clip; an empty one (no samples), with the reason in `error`, when it is refused.
Clip make(const Recipe& recipe, std::string* error = nullptr);

// The music as note data: each note a layer at its place in the loop, and how the loop is
// finished (its length, its room, its loudest sample).
struct Score {
  std::vector<Layer> notes;
  float seconds = 0.0f;
  float reverbWet = 0.0f;
  float peak = 0.7f;
};

// Every sound of the game (sounds.cpp) and the music (music.cpp), by name (sound_names.h).
std::vector<Recipe> soundRecipes();
// How each sound varies as it repeats, told to the audio service (sounds.cpp).
void styleSounds(engine::Audio& audio);
Score musicScore();
Clip makeMusic();

// Makes everything the game plays a piece at a time, so it can share a frame with drawing (the
// page has no threads) or run on a worker. Each step makes about `budgetMs` of work, at least
// one piece; true once everything is made or a recipe was refused (error() says which).
class ClipMaker {
 public:
  ClipMaker();
  ~ClipMaker();
  bool step(double budgetMs);
  bool done() const;
  const std::string& error() const { return error_; }
  // The clips made, the sounds first and the music last.
  std::vector<Clip> take();

  struct Music;  // the music's part of the work

 private:
  bool stepOnce();
  std::vector<Recipe> recipes_;
  std::size_t next_ = 0;
  std::unique_ptr<Music> music_;
  std::vector<Clip> clips_;
  std::string error_;
};

// Everything the game plays: the sounds and the music (what ClipMaker makes, at once).
std::vector<Clip> makeAll();

}  // namespace audio

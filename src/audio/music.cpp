// The music: a calm loop of 24 bars in F major at 80 beats a minute (72 seconds), written as note
// data and played by the synthesiser's layers: a soft pad holding the chords, a round bass, a
// plucked arpeggio, and an electric-piano melody over the second and third eight bars. The loop
// is rendered once with its tails (and its room's reverb) carried over the seam.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "audio/synth.h"

namespace audio {

namespace {

constexpr float kBeat = 60.0f / 80.0f;
constexpr int kBars = 24;
constexpr float kLoopSeconds = kBars * 4 * kBeat;

// One bar's chord, lowest note first; the bass plays its root.
struct Bar {
  const char* chord;
  const char* bass;
};

// A, A again under the melody, then B.
constexpr Bar kBarsA[8] = {{"A3 C4 E4 F4", "F2"}, {"F3 A3 C4 D4", "D2"}, {"F3 A3 Bb3 D4", "Bb1"}, {"E3 G3 C4", "C2"},
                           {"A3 C4 E4 F4", "F2"}, {"E3 G3 A3 C4", "A1"}, {"F3 A3 Bb3 D4", "Bb1"}, {"F3 G3 C4", "C2"}};
constexpr Bar kBarsB[8] = {{"F3 G3 Bb3 D4", "G1"}, {"E3 G3 C4", "C2"},  {"E3 G3 A3 C4", "A1"}, {"F3 A3 C4 D4", "D2"},
                           {"F3 A3 Bb3 D4", "Bb1"}, {"F3 G3 Bb3 D4", "G1"}, {"F3 Bb3 D4", "C2"}, {"E3 G3 C4", "C2"}};

// The melodies, "note:beats" with "r" a rest; each line is one bar of four beats.
constexpr const char* kMelodyA =
    "A4:1 C5:1 E5:2 "
    "D5:1.5 C5:0.5 A4:2 "
    "F4:1 A4:1 D5:1 C5:1 "
    "G4:3 r:1 "
    "A4:1 C5:1 F5:1 E5:1 "
    "E5:1.5 D5:0.5 C5:2 "
    "D5:1 C5:1 Bb4:1 A4:1 "
    "G4:4";
constexpr const char* kMelodyB =
    "Bb4:1 D5:1 F5:2 "
    "E5:1.5 D5:0.5 C5:2 "
    "C5:1 E5:1 G5:1 E5:1 "
    "F5:3 r:1 "
    "D5:1 F5:1 A5:1 G5:1 "
    "F5:1.5 D5:0.5 Bb4:2 "
    "C5:1 D5:1 E5:2 "
    "G4:2 r:2";

// "C4" -> 261.6 Hz; "Bb3", "F#5" as written.
float noteFrequency(const std::string& name) {
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  int semitone = kSemitone[(name[0] - 'A') % 7];
  std::size_t i = 1;
  if (i < name.size() && name[i] == '#') ++semitone, ++i;
  else if (i < name.size() && name[i] == 'b') --semitone, ++i;
  const int octave = std::stoi(name.substr(i));
  const int midi = 12 * (octave + 1) + semitone;
  return 440.0f * std::exp2((midi - 69) / 12.0f);
}

std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The band: each voice is a layer whose pitch, start and length are filled in per note.
constexpr Layer kPad{.wave = Wave::Saw, .detune = 7.0f, .env = {0.9f, 0.0f, 2.0f, 0.7f, 1.4f},
                     .filter = Filter::LowPass, .cutoff = 850.0f, .gain = 0.07f};
constexpr Layer kBass{.wave = Wave::Triangle, .env = {0.02f, 0.0f, 1.5f, 0.55f, 0.35f},
                      .filter = Filter::LowPass, .cutoff = 500.0f, .gain = 0.32f};
constexpr Layer kPluck{.wave = Wave::Triangle, .env = {0.004f, 0.0f, 0.5f, 0.0f, 0.4f}, .gate = 0.05f,
                       .filter = Filter::LowPass, .cutoff = 2200.0f};
// A soft electric piano: a sine with a little modulation that fades, like a tine.
constexpr Layer kKeys{.wave = Wave::Sine, .vibratoHz = 4.5f, .vibratoDepth = 0.04f, .fmRatio = 1.0f,
                      .fmIndex = 1.1f, .fmDecay = 0.5f, .env = {0.006f, 0.0f, 1.6f, 0.25f, 0.6f}, .gain = 0.2f};

Layer note(Layer voice, float freq, float start, float seconds) {
  voice.freq = freq;
  voice.delay = start;
  voice.gate = seconds;
  return voice;
}

Layer pluck(float freq, float start, float gain) {
  Layer l = note(kPluck, freq, start, kPluck.gate);
  l.gain = gain;
  return l;
}

void playChords(const Bar (&bars)[8], int firstBar, bool arpeggio, std::vector<float>& mix) {
  for (int b = 0; b < 8; ++b) {
    const float start = (firstBar + b) * 4 * kBeat;
    const auto notes = words(bars[b].chord);
    for (const auto& n : notes) renderLayer(note(kPad, noteFrequency(n), start, 4 * kBeat), mix, 0, kMusicRate);
    renderLayer(note(kBass, noteFrequency(bars[b].bass), start, 2.5f * kBeat), mix, 0, kMusicRate);
    renderLayer(note(kBass, noteFrequency(bars[b].bass) * 1.5f, start + 3.0f * kBeat, 0.8f * kBeat), mix, 0, kMusicRate);
    if (!arpeggio) continue;
    // Up the chord an octave higher in eighths, then back down, softer on the off-beats.
    static constexpr int kOrder[8] = {0, 1, 2, 3, 2, 1, 2, 1};
    for (int e = 0; e < 8; ++e) {
      const std::string& n = notes[kOrder[e] % notes.size()];
      renderLayer(pluck(noteFrequency(n) * 2.0f, start + e * 0.5f * kBeat, e % 2 ? 0.07f : 0.1f), mix, 0, kMusicRate);
    }
  }
}

void playMelody(const char* text, int firstBar, std::vector<float>& mix) {
  float at = firstBar * 4 * kBeat;
  for (const auto& w : words(text)) {
    const auto colon = w.find(':');
    const float beats = std::stof(w.substr(colon + 1));
    const std::string name = w.substr(0, colon);
    if (name != "r") renderLayer(note(kKeys, noteFrequency(name), at, beats * kBeat * 0.9f), mix, 0, kMusicRate);
    at += beats * kBeat;
  }
}

}  // namespace

Clip makeMusic() {
  std::vector<float> mix;
  mix.reserve(static_cast<std::size_t>((kLoopSeconds + 3.0f) * kMusicRate));
  playChords(kBarsA, 0, true, mix);
  playChords(kBarsA, 8, true, mix);
  playChords(kBarsB, 16, true, mix);
  playMelody(kMelodyA, 8, mix);
  playMelody(kMelodyB, 16, mix);
  wrapLoop(mix, kLoopSeconds, kMusicRate);
  reverb(mix, 0.35f, true, kMusicRate);
  return finish("music", mix, 0.7f, true, kMusicRate);
}

}  // namespace audio

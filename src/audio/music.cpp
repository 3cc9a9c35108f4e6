// The music: a bright, bouncing loop of 64 bars in D major at 116 beats a minute (about two and
// a quarter minutes), in eight sections of eight bars: A, A's answer, B, a bridge, then A, its
// answer and B again, and A once more, which leads back into the first bar. The melody plays in
// every section, so the seam never goes quiet; the first A goes without the snap, the bridge
// without the shaker over held bass notes, and the second B lifts with the melody's octave. Written as note data and played by the
// synthesiser's layers: an electric-piano melody, a plucked arpeggio, a soft bright pad, a
// bouncing bass whose overtones carry on a phone's speaker, and a light shaker and snap.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "audio/sound_names.h"
#include "audio/synth.h"

namespace audio {

namespace {

constexpr float kBeat = 60.0f / 116.0f;
constexpr int kBars = 64;
constexpr float kLoopSeconds = kBars * 4 * kBeat;

// One bar's chord, lowest note first, and the bass's root.
struct Bar {
  const char* chord;
  const char* bass;
};
using Progression = Bar[8];

// D | A | Bm | G | D | A | G | A
constexpr Progression kVerse = {{"F#4 A4 D5", "D2"}, {"E4 A4 C#5", "A1"}, {"F#4 B4 D5", "B1"}, {"G4 B4 D5", "G1"},
                                {"F#4 A4 D5", "D2"}, {"E4 A4 C#5", "A1"}, {"G4 B4 D5", "G1"}, {"E4 G4 A4 C#5", "A1"}};
// G | A | F#m | Bm | G | A | D | D
constexpr Progression kChorus = {{"G4 B4 D5", "G1"},  {"E4 A4 C#5", "A1"}, {"F#4 A4 C#5", "F#1"}, {"F#4 B4 D5", "B1"},
                                 {"G4 B4 D5", "G1"},  {"E4 A4 C#5", "A1"}, {"F#4 A4 D5", "D2"},  {"F#4 A4 D5", "D2"}};
// Em | A | D | Bm | Em | F#m | G | A
constexpr Progression kBridge = {{"E4 G4 B4", "E2"},  {"E4 A4 C#5", "A1"}, {"F#4 A4 D5", "D2"}, {"F#4 B4 D5", "B1"},
                                 {"E4 G4 B4", "E2"},  {"F#4 A4 C#5", "F#1"}, {"G4 B4 D5", "G1"}, {"E4 G4 A4 C#5", "A1"}};

// The melodies, "note:beats" with "r" a rest; each line is one bar of four beats.
constexpr const char* kThemeA =
    "F#5:0.5 A5:0.5 D6:1 A5:1 F#5:1 "
    "E5:0.5 F#5:0.5 A5:1 C#6:1 A5:1 "
    "B5:1 A5:0.5 F#5:0.5 D5:1 F#5:1 "
    "G5:1.5 F#5:0.5 E5:1 D5:1 "
    "F#5:0.5 A5:0.5 D6:1 E6:1 D6:1 "
    "C#6:1 A5:1 E5:1 A5:1 "
    "B5:1 G5:0.5 A5:0.5 B5:1 D6:1 "
    "C#6:1.5 B5:0.5 A5:2";
constexpr const char* kAnswerA =
    "A5:0.5 F#5:0.5 D5:1 F#5:1 A5:1 "
    "G5:0.5 F#5:0.5 E5:1 C#5:1 E5:1 "
    "F#5:1 B5:1 A5:1 F#5:1 "
    "G5:1 B5:1 D6:1 B5:1 "
    "A5:1.5 F#5:0.5 D6:2 "
    "E6:1 C#6:1 A5:1 C#6:1 "
    "D6:1 B5:1 G5:1 B5:1 "
    "A5:2.5 A5:0.5 B5:0.5 C#6:0.5";
constexpr const char* kThemeB =
    "D6:1 B5:0.5 G5:0.5 B5:1 D6:1 "
    "C#6:1 E6:1 A5:1 C#6:1 "
    "F#6:1.5 E6:0.5 C#6:1 A5:1 "
    "D6:1 F#5:0.5 B5:0.5 D6:1 F#6:1 "
    "G6:1 F#6:0.5 E6:0.5 D6:1 B5:1 "
    "C#6:1 E6:1 A5:1 E6:1 "
    "F#6:1.5 E6:0.5 D6:1 A5:1 "
    "D6:3 A5:0.5 C#6:0.5";
constexpr const char* kThemeBridge =
    "G5:1.5 B5:0.5 E6:2 "
    "C#6:1.5 A5:0.5 E5:2 "
    "F#5:1 A5:1 D6:1 F#6:1 "
    "F#6:1.5 D6:0.5 B5:2 "
    "B5:1 E6:1 G6:1 E6:1 "
    "C#6:1 F#6:1 A5:1 F#6:1 "
    "G6:1 D6:1 B5:1 G5:1 "
    "A5:1 C#6:1 E6:1 C#6:1";

// How a section is played: the drums in or out, the bass bouncing or holding, the melody's
// octave above it louder for a lift.
struct Section {
  const Bar* chords;
  const char* melody;
  bool snap = true, shaker = true, bounce = true;
  float octave = 0.12f;
};
constexpr Section kForm[8] = {{kVerse, kThemeA, false},
                              {kVerse, kAnswerA},
                              {kChorus, kThemeB},
                              {kBridge, kThemeBridge, true, false, false},
                              {kVerse, kThemeA},
                              {kVerse, kAnswerA},
                              {kChorus, kThemeB, true, true, true, 0.3f},
                              {kVerse, kThemeA}};

// "C4" -> 261.6 Hz; "Bb3", "F#5" as written.
float noteFrequency(const std::string& name) {
  static constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  int semitone = kSemitone[(name[0] - 'A') % 7];
  std::size_t i = 1;
  if (i < name.size() && name[i] == '#') ++semitone, ++i;
  else if (i < name.size() && name[i] == 'b') --semitone, ++i;
  const int octave = std::stoi(name.substr(i));
  const int midi = 12 * (octave + 1) + semitone;
  return 440.0f * std::exp2(static_cast<float>(midi - 69) / 12.0f);
}

std::vector<std::string> words(const char* text) {
  std::istringstream in(text);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// The band: each voice is a layer whose pitch, start and length are filled in per note.
constexpr Layer kPad{.wave = Wave::Saw, .detune = 9.0f, .env = {0.25f, 0.0f, 1.5f, 0.6f, 0.5f},
                     .filter = Filter::LowPass, .cutoff = 2400.0f, .gain = 0.035f};
// A saw, driven a little, so the bass is heard as its overtones where the speaker plays.
constexpr Layer kBass{.wave = Wave::Saw, .env = {0.005f, 0.0f, 0.25f, 0.35f, 0.06f}, .filter = Filter::LowPass,
                      .cutoff = 1500.0f, .resonance = 1.1f, .drive = 1.8f, .gain = 0.16f};
constexpr Layer kPluck{.wave = Wave::Square, .pulseWidth = 0.3f, .env = {0.002f, 0.0f, 0.18f, 0.0f, 0.1f},
                       .gate = 0.05f, .filter = Filter::LowPass, .cutoff = 3200.0f};
// An electric piano: a sine with a little modulation that fades, like a tine, and a touch of
// its octave.
constexpr Layer kKeys{.wave = Wave::Sine, .vibratoHz = 5.0f, .vibratoDepth = 0.03f, .fmRatio = 1.0f,
                      .fmIndex = 1.6f, .fmDecay = 0.35f, .env = {0.004f, 0.0f, 0.9f, 0.3f, 0.25f}, .gain = 0.2f};
constexpr Layer kShaker{.wave = Wave::Noise, .env = {0.002f, 0.0f, 0.03f, 0.0f, 0.02f}, .gate = 0.02f,
                        .filter = Filter::BandPass, .cutoff = 5500.0f, .resonance = 1.0f};
constexpr Layer kSnap{.wave = Wave::Noise, .env = {0.001f, 0.0f, 0.07f, 0.0f, 0.04f}, .gate = 0.05f,
                      .filter = Filter::BandPass, .cutoff = 1700.0f, .resonance = 1.2f, .gain = 0.22f};

Layer note(Layer voice, float freq, float start, float seconds) {
  voice.freq = freq;
  voice.delay = start;
  voice.gate = seconds;
  return voice;
}

void playBar(const Section& section, const Bar& bar, int index, float start, std::vector<Layer>& out) {
  const auto notes = words(bar.chord);
  for (const auto& n : notes) {
    Layer pad = note(kPad, noteFrequency(n), start, 3.8f * kBeat);
    if (!section.bounce) pad.gain *= 1.4f;  // the bridge leans on its chords
    out.push_back(pad);
  }
  // The bass bounces in eighths: root, its octave, a rest, root; root, fifth, octave, root. In
  // the bridge it holds a root and a fifth.
  const float root = noteFrequency(bar.bass) * 2.0f;
  static constexpr float kSteps[8] = {1.0f, 2.0f, 0.0f, 1.0f, 1.0f, 1.5f, 2.0f, 1.0f};
  for (int e = 0; e < 8; ++e) {
    if (kSteps[e] == 0.0f || (!section.bounce && e % 4 != 0)) continue;
    const float step = section.bounce ? kSteps[e] : (e == 0 ? 1.0f : 1.5f);
    const float length = section.bounce ? 0.32f : 1.8f;
    Layer b = note(kBass, root * step, start + static_cast<float>(e) * 0.5f * kBeat, length * kBeat);
    if (e % 2) b.gain *= 0.8f;
    out.push_back(b);
  }
  // Up the chord an octave higher in eighths and back, softer off the beat.
  static constexpr int kOrder[8] = {0, 1, 2, 1, 2, 0, 1, 2};
  for (int e = 0; e < 8; ++e) {
    Layer p = note(kPluck, noteFrequency(notes[static_cast<std::size_t>(kOrder[e]) % notes.size()]) * 2.0f,
                   start + static_cast<float>(e) * 0.5f * kBeat, kPluck.gate);
    p.gain = e % 2 ? 0.035f : 0.05f;
    out.push_back(p);
  }
  // The shaker on every eighth, the snap on two and four; seeds differ so no two hits match.
  for (int e = 0; e < 8 && section.shaker; ++e) {
    Layer sh = note(kShaker, 440.0f, start + static_cast<float>(e) * 0.5f * kBeat, kShaker.gate);
    sh.gain = e % 2 ? 0.09f : 0.05f;
    sh.seed = static_cast<std::uint32_t>(1000 + index * 8 + e);
    out.push_back(sh);
  }
  for (int beat : {1, 3}) {
    if (!section.snap) break;
    Layer sn = note(kSnap, 440.0f, start + static_cast<float>(beat) * kBeat, kSnap.gate);
    sn.seed = static_cast<std::uint32_t>(5000 + index * 2 + beat);
    out.push_back(sn);
  }
}

void playMelody(const Section& section, float start, std::vector<Layer>& out) {
  float at = start;
  for (const auto& w : words(section.melody)) {
    const auto colon = w.find(':');
    const float beats = std::stof(w.substr(colon + 1));
    const std::string name = w.substr(0, colon);
    if (name != "r") {
      const float f = noteFrequency(name), len = beats * kBeat * 0.85f;
      out.push_back(note(kKeys, f, at, len));
      Layer octave = note(kKeys, f * 2.0f, at, len * 0.5f);
      octave.gain *= section.octave;
      octave.fmIndex = 0.5f;
      out.push_back(octave);
    }
    at += beats * kBeat;
  }
}

}  // namespace

Score musicScore() {
  Score score;
  int bar = 0;
  for (const Section& s : kForm) {
    const float start = static_cast<float>(bar) * 4.0f * kBeat;
    for (int b = 0; b < 8; ++b) playBar(s, s.chords[b], bar + b, start + static_cast<float>(b) * 4.0f * kBeat, score.notes);
    playMelody(s, start, score.notes);
    bar += 8;
  }
  score.seconds = kLoopSeconds;
  score.reverbWet = 0.25f;
  score.peak = 0.78f;
  return score;
}

}  // namespace audio

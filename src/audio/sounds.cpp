// The game's sound effects, each a few layers of the synthesiser. Names are what the game asks
// the audio service for. Kept short and soft: they repeat hundreds of times an hour.
#include "audio/synth.h"

namespace audio {

namespace {

Layer tone(Wave wave, float freq, float gate, float decay, float gain) {
  Layer l;
  l.wave = wave;
  l.freq = freq;
  l.gate = gate;
  l.env.decay = decay;
  l.env.release = 0.03f;
  l.gain = gain;
  return l;
}

Layer noise(Filter filter, float cutoff, float gate, float decay, float gain, std::uint32_t seed) {
  Layer l;
  l.wave = Wave::Noise;
  l.filter = filter;
  l.cutoff = cutoff;
  l.gate = gate;
  l.env.decay = decay;
  l.env.release = 0.02f;
  l.gain = gain;
  l.seed = seed;
  return l;
}

// A small bell: a sine modulated at a non-whole ratio, whose brightness dies away first.
Layer bell(float freq, float seconds, float gain, float delay = 0.0f) {
  Layer l = tone(Wave::Sine, freq, seconds, seconds, gain);
  l.fmRatio = 3.5f;
  l.fmIndex = 1.6f;
  l.fmDecay = seconds * 0.3f;
  l.env.attack = 0.002f;
  l.env.release = 0.1f;
  l.delay = delay;
  return l;
}

Layer at(Layer l, float delay) {
  l.delay = delay;
  return l;
}

Layer glide(Layer l, float to, float seconds = 0.0f) {
  l.freqEnd = to;
  l.glide = seconds;
  return l;
}

Layer sweep(Layer l, float to) {
  l.cutoffEnd = to;
  return l;
}

Layer shaped(Layer l, float attack, float sustain, float release) {
  l.env.attack = attack;
  l.env.sustain = sustain;
  l.env.release = release;
  return l;
}

}  // namespace

std::vector<Recipe> soundRecipes() {
  std::vector<Recipe> r;

  // A coin dropping into the pad: a short bright tick. Played once per coin paid, its pitch
  // rising a little over a run.
  r.push_back({"coin_tick",
               {tone(Wave::Sine, 2350.0f, 0.01f, 0.05f, 0.8f), tone(Wave::Triangle, 4700.0f, 0.005f, 0.025f, 0.25f),
                noise(Filter::HighPass, 6000.0f, 0.004f, 0.01f, 0.25f, 7)},
               0.55f});

  // Money picked up: two quick rising coin notes with a shimmer.
  r.push_back({"coin_collect",
               {bell(1568.0f, 0.18f, 0.7f), bell(2093.0f, 0.3f, 0.8f, 0.06f),
                at(noise(Filter::HighPass, 7000.0f, 0.02f, 0.08f, 0.12f, 11), 0.06f)},
               0.6f});

  // A site built: a pop, then a rising three-note chime.
  r.push_back({"site_built",
               {glide(tone(Wave::Sine, 320.0f, 0.12f, 0.12f, 1.0f), 90.0f),
                noise(Filter::LowPass, 1800.0f, 0.03f, 0.05f, 0.5f, 3), bell(1047.0f, 0.9f, 0.55f, 0.08f),
                bell(1319.0f, 0.9f, 0.5f, 0.18f), bell(1568.0f, 1.1f, 0.55f, 0.28f),
                at(tone(Wave::Sine, 2093.0f, 0.6f, 0.7f, 0.18f), 0.28f)},
               0.75f});

  // An upgrade bought: a register's "chk" and a bright two-note ding going up.
  r.push_back({"purchase",
               {noise(Filter::BandPass, 2500.0f, 0.02f, 0.04f, 0.6f, 5), bell(1319.0f, 0.25f, 0.6f, 0.03f),
                bell(1976.0f, 0.5f, 0.7f, 0.13f)},
               0.7f});

  // A barrel lifted: a hollow knock going up. Put down: a lower, heavier thud with a ring.
  r.push_back({"barrel_pick",
               {glide(tone(Wave::Sine, 160.0f, 0.06f, 0.08f, 1.0f), 260.0f),
                noise(Filter::BandPass, 900.0f, 0.02f, 0.03f, 0.35f, 9), tone(Wave::Sine, 620.0f, 0.02f, 0.1f, 0.12f)},
               0.6f});
  r.push_back({"barrel_drop",
               {glide(tone(Wave::Sine, 150.0f, 0.08f, 0.12f, 1.0f), 70.0f),
                noise(Filter::LowPass, 700.0f, 0.03f, 0.06f, 0.6f, 13), tone(Wave::Sine, 540.0f, 0.02f, 0.2f, 0.1f)},
               0.65f});

  // A passenger checked in: the counter's desk bell.
  r.push_back({"checkin_done", {bell(1760.0f, 0.7f, 0.8f), tone(Wave::Sine, 3520.0f, 0.05f, 0.2f, 0.08f)}, 0.55f});

  // Take-off: a jet spooling up, its roar opening as it climbs away, then fading.
  {
    Layer roar = shaped(sweep(noise(Filter::LowPass, 300.0f, 3.2f, 4.0f, 1.0f, 17), 2400.0f), 0.8f, 0.6f, 1.2f);
    Layer whine = shaped(glide(tone(Wave::Saw, 220.0f, 3.0f, 4.0f, 0.18f), 780.0f, 2.4f), 0.6f, 0.5f, 1.2f);
    whine.filter = Filter::LowPass;
    whine.cutoff = 1600.0f;
    whine.detune = 9.0f;
    r.push_back({"plane_takeoff", {roar, whine}, 0.6f});
  }
  // Landing: the whine winding down, a tyre chirp, the roar dying.
  {
    Layer roar = shaped(sweep(noise(Filter::LowPass, 1800.0f, 2.2f, 2.5f, 0.8f, 19), 250.0f), 0.3f, 0.5f, 0.8f);
    Layer whine = shaped(glide(tone(Wave::Saw, 700.0f, 2.2f, 2.5f, 0.15f), 180.0f), 0.3f, 0.5f, 0.8f);
    whine.filter = Filter::LowPass;
    whine.cutoff = 1400.0f;
    whine.detune = 9.0f;
    Layer chirp = at(glide(noise(Filter::BandPass, 2600.0f, 0.08f, 0.1f, 0.35f, 23), 1200.0f), 0.35f);
    r.push_back({"plane_landing", {roar, whine, chirp}, 0.55f});
  }

  // A bus pulling in: its engine settling, the hiss of the air brakes, a soft two-tone horn.
  {
    Layer engine = shaped(glide(tone(Wave::Saw, 70.0f, 1.1f, 1.5f, 0.5f), 48.0f), 0.2f, 0.6f, 0.4f);
    engine.filter = Filter::LowPass;
    engine.cutoff = 320.0f;
    Layer hiss = shaped(at(noise(Filter::HighPass, 3500.0f, 0.35f, 0.5f, 0.35f, 29), 0.9f), 0.02f, 0.5f, 0.3f);
    Layer hornLow = shaped(at(tone(Wave::Square, 392.0f, 0.14f, 0.3f, 0.12f), 0.05f), 0.01f, 0.8f, 0.05f);
    Layer hornHigh = shaped(at(tone(Wave::Square, 494.0f, 0.14f, 0.3f, 0.12f), 0.05f), 0.01f, 0.8f, 0.05f);
    hornLow.filter = hornHigh.filter = Filter::LowPass;
    hornLow.cutoff = hornHigh.cutoff = 1500.0f;
    r.push_back({"bus_arrive", {engine, hiss, hornLow, hornHigh}, 0.5f});
  }

  // Buttons: a soft click. Panels: an airy swoosh up when they open, down when they close.
  r.push_back({"ui_tap",
               {tone(Wave::Sine, 1250.0f, 0.005f, 0.03f, 0.8f), noise(Filter::BandPass, 3000.0f, 0.003f, 0.01f, 0.2f, 31)},
               0.4f});
  r.push_back({"panel_open",
               {shaped(sweep(noise(Filter::BandPass, 700.0f, 0.16f, 0.2f, 0.8f, 37), 2600.0f), 0.06f, 0.6f, 0.06f),
                at(glide(tone(Wave::Sine, 660.0f, 0.06f, 0.08f, 0.3f), 990.0f), 0.08f)},
               0.35f});
  r.push_back({"panel_close",
               {shaped(sweep(noise(Filter::BandPass, 2400.0f, 0.14f, 0.2f, 0.8f, 41), 700.0f), 0.04f, 0.6f, 0.06f),
                at(glide(tone(Wave::Sine, 880.0f, 0.06f, 0.08f, 0.25f), 587.0f), 0.05f)},
               0.3f});

  // The fuel belt's hum, a seamless two-second loop: a motor's low tones (whole numbers of
  // cycles in the loop) and the rattle of the rollers.
  {
    Layer low = shaped(tone(Wave::Sine, 50.0f, 2.0f, 0.0f, 0.7f), 0.0f, 1.0f, 0.0f);
    Layer mid = shaped(tone(Wave::Triangle, 100.0f, 2.0f, 0.0f, 0.3f), 0.0f, 1.0f, 0.0f);
    mid.vibratoHz = 0.5f;
    mid.vibratoDepth = 0.05f;
    Layer rattle = shaped(noise(Filter::BandPass, 450.0f, 2.0f, 0.0f, 0.25f, 43), 0.0f, 1.0f, 0.0f);
    low.env.attack = mid.env.attack = rattle.env.attack = 0.0f;
    low.env.decay = mid.env.decay = rattle.env.decay = 0.0f;
    // Rendered past the loop's end with the release folded back over the start, so the seam
    // is a crossfade.
    low.env.release = mid.env.release = rattle.env.release = 0.0f;
    Recipe hum{"belt_hum", {low, mid, rattle}, 0.5f, 2.0f};
    r.push_back(hum);
  }
  return r;
}

}  // namespace audio

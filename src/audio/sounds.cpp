// The game's sound effects, each a few layers of the synthesiser, and how each varies as it
// repeats. Names are what the game asks the audio service for (sound_names.h). Kept short and
// soft, they repeat hundreds of times an hour; and each has its body between 500 Hz and 3 kHz,
// where a phone's small speaker plays, with lows only as a floor under it.
#include <algorithm>

#include "audio/sound_names.h"
#include "audio/synth.h"
#include "platform/audio.h"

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

// A small bell: a sine modulated at a whole ratio (a warm, glassy ding rather than a clang),
// whose brightness dies away first.
Layer bell(float freq, float seconds, float gain, float delay = 0.0f) {
  Layer l = tone(Wave::Sine, freq, seconds, seconds, gain);
  l.fmRatio = 2.0f;
  l.fmIndex = 0.9f;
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

Layer filtered(Layer l, Filter f, float cutoff, float q = 0.707f) {
  l.filter = f;
  l.cutoff = cutoff;
  l.resonance = q;
  return l;
}

Layer driven(Layer l, float drive) {
  l.drive = drive;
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
  namespace s = sound;
  std::vector<Recipe> r;
  // The peaks below are each sound's level against the others; kLevel sets them all against
  // the music.
  constexpr float kLevel = 1.35f;
  auto add = [&r](std::string_view name, std::vector<Layer> layers, float peak, float loop = 0.0f) {
    r.push_back({std::string(name), std::move(layers), std::min(peak * kLevel, 0.95f), loop});
  };

  // A coin dropping into the pad: a short bright tick. Played once per coin paid; the pad steps
  // its pitch up a scale over a run.
  add(s::kCoinTick,
      {tone(Wave::Sine, 1760.0f, 0.008f, 0.05f, 0.8f), tone(Wave::Triangle, 3520.0f, 0.005f, 0.025f, 0.2f),
       noise(Filter::BandPass, 5000.0f, 0.004f, 0.01f, 0.2f, 7)},
      0.5f);

  // Money picked up: two quick rising notes with a soft shimmer; later pieces of the same
  // pick-up add only a small tick.
  add(s::kCoinCollect,
      {bell(1319.0f, 0.16f, 0.7f), bell(1976.0f, 0.28f, 0.8f, 0.06f),
       at(noise(Filter::BandPass, 4500.0f, 0.02f, 0.06f, 0.08f, 11), 0.06f)},
      0.6f);
  add(s::kCoinCollectTick,
      {tone(Wave::Sine, 2637.0f, 0.006f, 0.04f, 0.7f), tone(Wave::Triangle, 1319.0f, 0.006f, 0.03f, 0.25f)}, 0.3f);

  // A site built: a woody pop, then a rising three-note chime over a warm chord.
  add(s::kSiteBuilt,
      {driven(glide(tone(Wave::Triangle, 520.0f, 0.1f, 0.1f, 0.7f), 260.0f), 1.5f),
       noise(Filter::BandPass, 1400.0f, 0.03f, 0.05f, 0.45f, 3), bell(1047.0f, 0.8f, 0.5f, 0.08f),
       bell(1319.0f, 0.8f, 0.45f, 0.18f), bell(1568.0f, 1.0f, 0.5f, 0.28f),
       at(filtered(shaped(tone(Wave::Saw, 523.0f, 0.5f, 0.6f, 0.12f), 0.05f, 0.5f, 0.4f), Filter::LowPass, 2200.0f), 0.28f),
       at(tone(Wave::Sine, 2093.0f, 0.5f, 0.6f, 0.15f), 0.28f)},
      0.75f);

  // An upgrade bought: a register's "chk" and a bright two-note ding going up.
  add(s::kPurchase,
      {noise(Filter::BandPass, 2200.0f, 0.02f, 0.04f, 0.55f, 5), bell(1319.0f, 0.25f, 0.6f, 0.03f),
       bell(1976.0f, 0.45f, 0.7f, 0.13f)},
      0.7f);

  // A barrel lifted: a hollow knock going up; put down: a lower, heavier thud with a ring. The
  // body is a driven triangle in the mids with a short knock of filtered noise on top, over a
  // little low thump. Three of each, a drum of a slightly different size every time.
  const float sizes[] = {1.0f, 0.9f, 1.12f};
  const std::string_view picks[] = {s::kBarrelPick, s::kBarrelPick2, s::kBarrelPick3};
  const std::string_view drops[] = {s::kBarrelDrop, s::kBarrelDrop2, s::kBarrelDrop3};
  for (int v = 0; v < 3; ++v) {
    const float k = sizes[v];
    const auto seed = static_cast<std::uint32_t>(9 + 2 * v);
    add(picks[v],
        {glide(tone(Wave::Sine, 170.0f * k, 0.05f, 0.07f, 0.5f), 260.0f * k),
         driven(glide(tone(Wave::Triangle, 520.0f * k, 0.05f, 0.09f, 0.8f), 780.0f * k), 2.0f),
         filtered(noise(Filter::BandPass, 1600.0f * k, 0.015f, 0.03f, 0.6f, seed), Filter::BandPass, 1600.0f * k, 1.4f),
         tone(Wave::Sine, 1240.0f * k, 0.02f, 0.12f, 0.18f)},
        0.6f);
    add(drops[v],
        {glide(tone(Wave::Sine, 140.0f * k, 0.07f, 0.1f, 0.25f), 80.0f * k),
         driven(glide(tone(Wave::Triangle, 660.0f * k, 0.06f, 0.12f, 0.8f), 440.0f * k), 2.5f),
         filtered(noise(Filter::BandPass, 1100.0f * k, 0.025f, 0.05f, 0.7f, seed + 4), Filter::BandPass, 1100.0f * k, 1.2f),
         tone(Wave::Sine, 880.0f * k, 0.02f, 0.22f, 0.15f)},
        0.65f);
  }

  // A passenger checked in: the counter's desk bell, round rather than metallic; two of them,
  // a tone apart.
  add(s::kCheckinDone, {bell(1568.0f, 0.55f, 0.8f), tone(Wave::Sine, 3136.0f, 0.04f, 0.15f, 0.05f)}, 0.5f);
  add(s::kCheckinDone2, {bell(1760.0f, 0.55f, 0.8f), tone(Wave::Sine, 3520.0f, 0.04f, 0.15f, 0.05f)}, 0.5f);

  // Take-off: a jet spooling up, its roar opening as it climbs away, then fading. The roar is
  // band-limited (a rush, not a hiss), the whine carries it on a small speaker.
  {
    Layer roar = shaped(sweep(noise(Filter::LowPass, 300.0f, 3.2f, 4.0f, 0.8f, 17), 1500.0f), 0.8f, 0.6f, 1.2f);
    Layer whine = shaped(glide(tone(Wave::Saw, 220.0f, 3.0f, 4.0f, 0.22f), 780.0f, 2.4f), 0.6f, 0.5f, 1.2f);
    whine = filtered(whine, Filter::LowPass, 2000.0f);
    whine.detune = 9.0f;
    Layer body = driven(shaped(glide(tone(Wave::Triangle, 330.0f, 3.0f, 4.0f, 0.2f), 620.0f, 2.6f), 0.7f, 0.5f, 1.2f), 1.5f);
    add(s::kPlaneTakeoff, {roar, whine, body}, 0.6f);
  }
  // Landing: the whine winding down, a tyre chirp, the roar dying.
  {
    Layer roar = shaped(sweep(noise(Filter::LowPass, 1400.0f, 2.2f, 2.5f, 0.7f, 19), 250.0f), 0.3f, 0.5f, 0.8f);
    Layer whine = shaped(glide(tone(Wave::Saw, 700.0f, 2.2f, 2.5f, 0.18f), 180.0f), 0.3f, 0.5f, 0.8f);
    whine = filtered(whine, Filter::LowPass, 1800.0f);
    whine.detune = 9.0f;
    Layer chirp = at(glide(noise(Filter::BandPass, 2200.0f, 0.08f, 0.1f, 0.3f, 23), 1200.0f), 0.35f);
    add(s::kPlaneLanding, {roar, whine, chirp}, 0.55f);
  }

  // A bus pulling in: its engine settling (a driven saw whose overtones carry), a short soft
  // sigh of the air brakes, a two-tone horn.
  {
    Layer rumble = shaped(glide(tone(Wave::Sine, 90.0f, 1.1f, 1.5f, 0.07f), 60.0f), 0.2f, 0.6f, 0.4f);
    Layer engine = shaped(glide(tone(Wave::Saw, 90.0f, 1.1f, 1.5f, 0.5f), 60.0f), 0.2f, 0.6f, 0.4f);
    engine = filtered(driven(engine, 2.5f), Filter::BandPass, 750.0f, 0.6f);
    Layer clatter = shaped(filtered(noise(Filter::BandPass, 900.0f, 1.0f, 1.3f, 0.15f, 29), Filter::BandPass, 900.0f, 2.0f), 0.1f, 0.5f, 0.3f);
    Layer sigh = shaped(at(sweep(noise(Filter::BandPass, 2600.0f, 0.25f, 0.35f, 0.18f, 31), 1400.0f), 0.9f), 0.03f, 0.5f, 0.25f);
    Layer hornLow = shaped(at(tone(Wave::Square, 392.0f, 0.14f, 0.3f, 0.12f), 0.05f), 0.01f, 0.8f, 0.05f);
    Layer hornHigh = shaped(at(tone(Wave::Square, 494.0f, 0.14f, 0.3f, 0.12f), 0.05f), 0.01f, 0.8f, 0.05f);
    hornLow = filtered(hornLow, Filter::LowPass, 1800.0f);
    hornHigh = filtered(hornHigh, Filter::LowPass, 1800.0f);
    add(s::kBusArrive, {rumble, engine, clatter, sigh, hornLow, hornHigh}, 0.5f);
  }

  // Buttons: a soft click. Panels: an airy swoosh up when they open, down when they close.
  add(s::kUiTap,
      {tone(Wave::Sine, 1250.0f, 0.005f, 0.03f, 0.8f), noise(Filter::BandPass, 3000.0f, 0.003f, 0.01f, 0.2f, 31)}, 0.4f);
  add(s::kPanelOpen,
      {shaped(sweep(noise(Filter::BandPass, 700.0f, 0.16f, 0.2f, 0.8f, 37), 2600.0f), 0.06f, 0.6f, 0.06f),
       at(glide(tone(Wave::Sine, 660.0f, 0.06f, 0.08f, 0.3f), 990.0f), 0.08f)},
      0.35f);
  add(s::kPanelClose,
      {shaped(sweep(noise(Filter::BandPass, 2400.0f, 0.14f, 0.2f, 0.8f, 41), 700.0f), 0.04f, 0.6f, 0.06f),
       at(glide(tone(Wave::Sine, 880.0f, 0.06f, 0.08f, 0.25f), 587.0f), 0.05f)},
      0.3f);

  // The fuel belt's hum, a seamless two-second loop: a motor's tones (whole numbers of cycles
  // in the loop, its whine in the mids), a soft low floor, and the rollers clicking by.
  {
    auto steady = [](Layer l) {
      l.env = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f};
      l.gate = 2.0f;
      return l;
    };
    Layer low = steady(tone(Wave::Sine, 100.0f, 2.0f, 0.0f, 0.12f));
    Layer motor = steady(filtered(driven(tone(Wave::Saw, 200.0f, 2.0f, 0.0f, 0.35f), 1.5f), Filter::BandPass, 900.0f, 0.7f));
    motor.vibratoHz = 0.5f;
    motor.vibratoDepth = 0.03f;
    Layer whine = steady(tone(Wave::Triangle, 750.0f, 2.0f, 0.0f, 0.12f));
    Layer rattle = steady(filtered(noise(Filter::BandPass, 1200.0f, 2.0f, 0.0f, 0.25f, 43), Filter::BandPass, 1200.0f, 1.0f));
    std::vector<Layer> layers = {low, motor, whine, rattle};
    // Rollers: eight clicks a second, each a little different.
    for (int i = 0; i < 16; ++i) {
      Layer click = noise(Filter::BandPass, 1900.0f + 150.0f * static_cast<float>(i % 3), 0.004f, 0.02f,
                          0.35f + 0.1f * static_cast<float>(i % 2), static_cast<std::uint32_t>(101 + i));
      click.resonance = 2.0f;
      click.env.attack = 0.001f;
      click.env.release = 0.01f;
      click.delay = 0.125f * static_cast<float>(i);
      layers.push_back(click);
    }
    add(s::kBeltHum, std::move(layers), 0.5f, 2.0f);
  }
  return r;
}

void styleSounds(engine::Audio& audio) {
  namespace s = sound;
  using Style = engine::Audio::Style;
  // The usual small variation: within ±3% of pitch and ±1.5 dB.
  auto varied = [](std::vector<std::string> variants = {}) {
    Style st;
    st.pitchSpread = 0.03f;
    st.gainSpreadDb = 1.5f;
    st.variants = std::move(variants);
    return st;
  };
  Style collect = varied();
  collect.burstFollow = std::string(s::kCoinCollectTick);
  collect.burstWindow = 0.6f;
  audio.setStyle(s::kCoinCollect, collect);
  audio.setStyle(s::kCoinCollectTick, varied());
  audio.setStyle(s::kBarrelPick, varied({std::string(s::kBarrelPick2), std::string(s::kBarrelPick3)}));
  audio.setStyle(s::kBarrelDrop, varied({std::string(s::kBarrelDrop2), std::string(s::kBarrelDrop3)}));
  audio.setStyle(s::kCheckinDone, varied({std::string(s::kCheckinDone2)}));
  for (auto name : {s::kSiteBuilt, s::kPurchase, s::kPlaneTakeoff, s::kPlaneLanding, s::kBusArrive, s::kUiTap})
    audio.setStyle(name, varied());
  // The coin tick keeps its pitch (the pad plays a scale with it) and its rate is held down.
  Style tick;
  tick.minInterval = 1.0f / 14.0f;
  audio.setStyle(s::kCoinTick, tick);
}

}  // namespace audio

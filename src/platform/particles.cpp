/*
 * Runs a fixed pool of particles whose first live_ entries are the living ones. Emit fills the
 * next free slots, and simulate first emits what the rate owes, then ages, moves and recolours the
 * live range, dropping the dead. onCreate has to come first, since it sizes the pool and seeds the
 * generator; after that onFrame drives simulate with the world's frame time.
 */
#include "platform/particles.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/constants.hpp>

#include "platform/registry.h"
#include "platform/ui.h"
#include "platform/world.h"

namespace engine {

namespace {

// The most one emitter may hold: a typo in level data must not reserve gigabytes.
constexpr int kMostParticles = 4096;

// Linear interpolation over evenly spaced keys. With three keys, t = 0.75 gives x = 1.5 and i = 1,
// halfway between the second and third.
template <class T>
T keyed(const std::vector<T>& keys, float t, T fallback) {
  if (keys.empty()) return fallback;
  if (keys.size() == 1) return keys[0];
  const float x = std::clamp(t, 0.0f, 1.0f) * static_cast<float>(keys.size() - 1);
  // At t = 1, x is the last index; holding i one below it keeps keys[i + 1] in range.
  const std::size_t i = std::min(static_cast<std::size_t>(x), keys.size() - 2);
  return keys[i] + (keys[i + 1] - keys[i]) * (x - static_cast<float>(i));
}

}  // namespace

ParticleEmitter::ParticleEmitter() {
  bindAction("Play", [this] { Play(); });
  bindAction("Stop", [this] { Stop(); });
}

void ParticleEmitter::onCreate() {
  // Clamped before the cast, as a negative count would turn into a huge size.
  pool_.resize(static_cast<std::size_t>(std::clamp(maxParticles, 0, kMostParticles)));
  inCanvas_ = Ui::canvasOf(gameObject()) != nullptr;
  // Seeded from the name, so the same emitter plays the same way on every run.
  rng_ = 2166136261u;
  for (char c : gameObject().name()) rng_ = (rng_ ^ static_cast<std::uint8_t>(c)) * 16777619u;
  // Zero is a fixed point of xorshift: every later draw would be zero too.
  if (rng_ == 0) rng_ = 1;
  // Last, because a burst needs the pool, canvas flag and seed set above.
  if (playOnStart) Play();
}

float ParticleEmitter::random01() {
  // xorshift32: the emitter's own sequence.
  rng_ ^= rng_ << 13;
  rng_ ^= rng_ >> 17;
  rng_ ^= rng_ << 5;
  // The top 24 bits fit a float exactly, so the result reaches 0 but stays below 1.
  return static_cast<float>(rng_ >> 8) * (1.0f / 16777216.0f);
}

void ParticleEmitter::Play() {
  if (!created()) return;
  // With no rate, Play only fires the burst and IsPlaying stays false. Particles already alive are
  // kept.
  playing_ = rate > 0.0f;
  playedFor_ = 0.0f;
  owed_ = 0.0f;
  Emit(burst);
}

// Ends only the steady stream; live particles finish their lives in simulate.
void ParticleEmitter::Stop() { playing_ = false; }

void ParticleEmitter::Emit(int n) {
  if (n <= 0 || pool_.empty()) return;
  GameObject& o = gameObject();
  const glm::vec3 origin = inCanvas_ ? glm::vec3(0.0f) : o.position();
  const glm::quat turn = inCanvas_ ? glm::quat(1, 0, 0, 0) : o.rotation();
  const float cone = glm::radians(std::clamp(angle, 0.0f, 180.0f));
  // A factor around 1: a spread of 0.2 gives 0.8 to 1.2.
  const auto jitter = [this](float spread) { return 1.0f + std::clamp(spread, 0.0f, 1.0f) * (random01() * 2.0f - 1.0f); };
  for (int i = 0; i < n && live_ < pool_.size(); ++i) {
    // Slots are reused, so every field must be set below or a dead particle's value shows through.
    Particle& p = pool_[live_++];
    // A direction in the cone around +y, even over the cone's cap.
    const float cosA = 1.0f - random01() * (1.0f - std::cos(cone));
    const float sinA = std::sqrt(std::max(0.0f, 1.0f - cosA * cosA));
    const float around = random01() * glm::two_pi<float>();
    glm::vec3 dir(sinA * std::cos(around), cosA, sinA * std::sin(around));
    if (inCanvas_) dir = glm::vec3(dir.x, dir.y, 0.0f);  // flat on the canvas
    dir = turn * dir;
    glm::vec3 offset(0.0f);
    if (radius > 0.0f) {
      // The square root spreads starts evenly over the disc; a plain random radius would crowd the
      // centre.
      const float r = radius * std::sqrt(random01());
      const float a = random01() * glm::two_pi<float>();
      offset = turn * glm::vec3(r * std::cos(a), 0.0f, r * std::sin(a));
      if (inCanvas_) offset = glm::vec3(r * std::cos(a), r * std::sin(a), 0.0f);
    }
    p.position = origin + offset;
    p.velocity = dir * speed * jitter(speedSpread);
    p.age = 0.0f;
    // The floor keeps simulate's age / lifetime from dividing by zero when the jitter reaches 0.
    p.lifetime = std::max(0.01f, lifetime * jitter(lifetimeSpread));
    p.sizeScale = jitter(0.25f);
    p.spin = random01() * glm::two_pi<float>();
    p.spinSpeed = spinSpeed * (random01() * 2.0f - 1.0f);
    // Stored one above the index, leaving 0 for none: with three tints, a draw of 0.7 gives 2.1,
    // so tint 3, which is tints[2].
    p.tint = tints.empty() ? 0 : 1 + static_cast<int>(random01() * static_cast<float>(tints.size())) % static_cast<int>(tints.size());
    p.color = colorAt(0.0f, p.tint);
    p.size = sizeAt(0.0f) * p.sizeScale;
  }
}

glm::vec4 ParticleEmitter::colorAt(float t, int tint) const {
  glm::vec4 c = keyed(colors, t, glm::vec4(1.0f));
  if (tint > 0 && static_cast<std::size_t>(tint) <= tints.size()) c *= tints[static_cast<std::size_t>(tint - 1)];
  return c;
}

float ParticleEmitter::sizeAt(float t) const { return std::max(0.0f, keyed(sizes, t, 0.1f)); }

void ParticleEmitter::simulate(float dt) {
  if (dt <= 0.0f) return;
  if (playing_) {
    playedFor_ += dt;
    // Fractions carry over: at rate 10 and dt 0.25, 2.5 are owed, 2 emitted and 0.5 kept, so the
    // next frame emits 3.
    owed_ += rate * dt;
    const int now = static_cast<int>(owed_);
    owed_ -= static_cast<float>(now);
    Emit(now);
    if (duration > 0.0f && playedFor_ >= duration) playing_ = false;
  }
  const glm::vec3 fall(0.0f, -gravity, 0.0f);
  // The floor stops a long frame with strong drag from reversing the velocity.
  const float keep = std::max(0.0f, 1.0f - drag * dt);
  for (std::size_t i = 0; i < live_;) {
    Particle& p = pool_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last live particle takes the dead one's place: the live ones stay packed.
      p = pool_[--live_];
      // i stays put, because this slot now holds a particle not yet advanced this step.
      continue;
    }
    p.velocity = (p.velocity + fall * dt) * keep;
    p.position += p.velocity * dt;
    p.spin += p.spinSpeed * dt;
    const float t = p.age / p.lifetime;
    p.color = colorAt(t, p.tint);
    p.size = sizeAt(t) * p.sizeScale;
    ++i;
  }
}

void ParticleEmitter::onFrame() { simulate(world().deltaTime()); }

void registerParticleComponents(ComponentRegistry& r) {
  r.add<ParticleEmitter>("ParticleEmitter")
      .field("maxParticles", &ParticleEmitter::maxParticles)
      .field("rate", &ParticleEmitter::rate)
      .field("burst", &ParticleEmitter::burst)
      .field("duration", &ParticleEmitter::duration)
      .field("playOnStart", &ParticleEmitter::playOnStart)
      .field("lifetime", &ParticleEmitter::lifetime)
      .field("lifetimeSpread", &ParticleEmitter::lifetimeSpread)
      .field("speed", &ParticleEmitter::speed)
      .field("speedSpread", &ParticleEmitter::speedSpread)
      .field("angle", &ParticleEmitter::angle)
      .field("radius", &ParticleEmitter::radius)
      .field("gravity", &ParticleEmitter::gravity)
      .field("drag", &ParticleEmitter::drag)
      .field("spinSpeed", &ParticleEmitter::spinSpeed)
      .field("colors", &ParticleEmitter::colors)
      .field("sizes", &ParticleEmitter::sizes)
      .field("tints", &ParticleEmitter::tints)
      .field("sprite", &ParticleEmitter::sprite)
      .check([](const ParticleEmitter& e, LayoutCheck& out) {
        if (e.maxParticles < 0 || e.maxParticles > kMostParticles)
          out.problem("maxParticles", "must be 0 to " + std::to_string(kMostParticles));
        if (e.lifetime <= 0.0f) out.problem("lifetime", "must be above 0");
        if (e.rate < 0.0f) out.problem("rate", "must not be negative");
        if (e.burst < 0) out.problem("burst", "must not be negative");
        // Without keys, keyed would fall back to white here and to 0.1 for sizes.
        if (e.colors.empty()) out.problem("colors", "needs at least one colour");
        if (e.sizes.empty()) out.problem("sizes", "needs at least one size");
      });
}

}  // namespace engine

// Particle emitters: short bursts and steady streams of small camera-facing sprites (confetti,
// dust puffs, sparkles, glows), set up in level data and played by game code or by name
// ("Play", "Stop"). Only presentation: an emitter changes nothing in the scene, and it draws its
// randomness from its own generator, never the world's, so playing one leaves the game's random
// sequence as it was. The pool is sized once when the emitter is created; emitting and
// simulating never allocate after that. Simulated on the frame step, so it runs headless; the
// renderer only reads `particles()`.
//
// In the world an emitter's particles live in world units and world space (they stay where they
// were emitted when the emitter moves); inside a canvas they live in canvas units around the
// emitter's rectangle centre, x right, y up.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/object.h"

namespace engine {

class ComponentRegistry;

struct Particle {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float age = 0.0f;
  float lifetime = 1.0f;
  float sizeScale = 1.0f;  // this particle's share of the size curve
  float spin = 0.0f;       // radians, for sprites that show it
  float spinSpeed = 0.0f;
  int tint = 0;            // which of `tints` it wears (0: none)
  glm::vec4 color{1.0f};   // this frame's colour
  float size = 0.0f;       // this frame's size (world or canvas units)
};

class ParticleEmitter : public Component {
 public:
  int maxParticles = 64;        // the pool; emitting past it drops the new particles
  float rate = 0.0f;            // particles a second while playing
  int burst = 0;                // emitted at once by Play
  float duration = 0.0f;        // how long Play keeps the rate going; 0: until Stop
  bool playOnStart = false;
  float lifetime = 0.8f;        // seconds
  float lifetimeSpread = 0.2f;  // 0..1: each particle lives lifetime x (1 +- spread)
  float speed = 2.0f;           // units a second at emission
  float speedSpread = 0.3f;     // 0..1
  float angle = 30.0f;          // half-angle in degrees of the cone around the emitter's up
  float radius = 0.0f;          // particles start anywhere within this distance of the emitter
  float gravity = 0.0f;         // units a second squared, downwards
  float drag = 0.0f;            // share of the speed lost per second
  float spinSpeed = 0.0f;       // radians a second, either way, at most
  // Colour and size over a particle's life, as evenly spaced keys from birth to death (one key:
  // constant). `tints` multiply the colour, one picked at random per particle (confetti).
  std::vector<glm::vec4> colors{glm::vec4(1.0f)};
  std::vector<float> sizes{0.1f};
  std::vector<glm::vec4> tints;
  std::string sprite = "circle";  // a built-in UI sprite: "circle", "rounded", "glow", "coin", ...

  ParticleEmitter();
  void Play();
  void Stop();
  // Emits n particles at once from where the emitter stands now.
  void Emit(int n);
  bool IsPlaying() const { return playing_; }

  std::span<const Particle> particles() const { return {pool_.data(), live_}; }
  std::size_t liveCount() const { return live_; }
  std::size_t capacity() const { return pool_.size(); }
  bool inCanvas() const { return inCanvas_; }

  // Advances every particle by dt seconds (the frame step calls it with the frame's duration).
  void simulate(float dt);

  void onCreate() override;
  void onFrame() override;

 private:
  float random01();
  glm::vec4 colorAt(float t, int tint) const;
  float sizeAt(float t) const;

  std::vector<Particle> pool_;
  std::size_t live_ = 0;
  bool playing_ = false;
  bool inCanvas_ = false;
  float playedFor_ = 0.0f;
  float owed_ = 0.0f;  // fractional particles the rate still owes
  std::uint32_t rng_ = 0;
};

void registerParticleComponents(ComponentRegistry& registry);

}  // namespace engine

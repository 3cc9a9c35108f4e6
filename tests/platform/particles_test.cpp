/*
 * Drives particle emitters and a squash-and-stretch component by hand and reads back their live
 * state. Emitter tests take an emitter from one helper, set its fields, start it with Play or Emit
 * and move time on with run, which calls simulate without stepping the world. The pool size has to
 * be settled before the object is switched on, so the helper takes it as an argument. The squash
 * test steps the world instead.
 */
#include "platform/particles.h"

#include <gtest/gtest.h>

#include "platform/ui.h"
#include "platform/visual.h"
#include "platform/world.h"
#include "support/allocations.h"

namespace {

using engine::ParticleEmitter;

ParticleEmitter& emitter(engine::World& w, int maxParticles, engine::GameObject* parent = nullptr) {
  engine::GameObject& o = w.createObject("Sparks", parent);
  o.setActive(false);  // fields first, then creation (which sizes the pool)
  auto& e = o.addComponent<ParticleEmitter>();
  e.maxParticles = maxParticles;
  // With no spread each particle lives exactly lifetime seconds, so a test can name the step on
  // which it dies.
  e.lifetimeSpread = 0.0f;
  o.setActive(true);
  return e;
}

// The 1e-4 slack keeps rounding in the summed t from adding a step: 0.48 seconds at 0.02 gives 24
// steps.
void run(ParticleEmitter& e, float seconds, float dt = 0.02f) {
  for (float t = 0.0f; t < seconds - 1e-4f; t += dt) e.simulate(dt);
}

}  // namespace

TEST(Particles, a_burst_comes_at_once_and_each_particle_dies_at_the_end_of_its_life) {
  engine::World w;
  ParticleEmitter& e = emitter(w, 64);
  e.burst = 12;
  e.lifetime = 0.5f;
  e.Play();
  EXPECT_EQ(e.liveCount(), 12u);
  EXPECT_FALSE(e.IsPlaying()) << "no rate: a burst and nothing more";
  run(e, 0.48f);
  EXPECT_EQ(e.liveCount(), 12u);
  run(e, 0.04f);
  EXPECT_EQ(e.liveCount(), 0u);
}

TEST(Particles, the_rate_runs_for_the_duration_and_a_full_pool_drops_what_comes_next) {
  engine::World w;
  ParticleEmitter& e = emitter(w, 200);
  e.rate = 50.0f;
  e.duration = 1.0f;
  e.lifetime = 10.0f;
  e.Play();
  run(e, 1.04f);
  EXPECT_NEAR(static_cast<double>(e.liveCount()), 50.0, 1.0);
  EXPECT_FALSE(e.IsPlaying());
  // Lives of 10 seconds outlast the test, so an unchanged count means nothing new came after the
  // duration.
  run(e, 1.0f);
  EXPECT_NEAR(static_cast<double>(e.liveCount()), 50.0, 1.0);

  ParticleEmitter& small = emitter(w, 16);
  small.Emit(100);
  EXPECT_EQ(small.liveCount(), 16u);
  EXPECT_EQ(small.capacity(), 16u);
}

TEST(Particles, colour_and_size_follow_their_keys_and_motion_follows_speed_and_gravity) {
  engine::World w;
  ParticleEmitter& e = emitter(w, 8);
  e.gameObject().setPosition({2, 1, 0});
  e.colors = {glm::vec4(1, 1, 1, 1), glm::vec4(1, 0, 0, 0)};
  e.sizes = {0.0f, 2.0f, 0.0f};
  e.lifetime = 1.0f;
  e.speed = 3.0f;
  e.speedSpread = 0.0f;
  e.angle = 0.0f;  // straight up
  e.gravity = 0.0f;
  e.Emit(1);
  // Refers to the pool's own slot, so the checks after each simulate see the moved particle.
  const engine::Particle& p = e.particles()[0];
  EXPECT_NEAR(p.position.x, 2.0f, 1e-5f);
  EXPECT_NEAR(p.position.y, 1.0f, 1e-5f);
  // Ten steps reach half of the life: midway between two colour keys, on the middle of three size
  // keys. Dividing by sizeScale takes out the particle's own factor.
  run(e, 0.5f, 0.05f);
  EXPECT_NEAR(p.color.g, 0.5f, 0.01f);
  EXPECT_NEAR(p.color.a, 0.5f, 0.01f);
  EXPECT_NEAR(p.size / p.sizeScale, 2.0f, 0.01f);
  EXPECT_NEAR(p.position.y, 2.5f, 0.01f) << "3 units a second, straight up";

  e.gravity = 10.0f;
  const float vy = p.velocity.y;
  e.simulate(0.1f);
  EXPECT_NEAR(p.velocity.y, vy - 1.0f, 1e-4f);
}

TEST(Particles, the_pool_never_allocates_after_warm_up) {
  if (!test_support::allocationsCounted()) GTEST_SKIP() << "allocation counting unavailable";
  engine::World w;
  ParticleEmitter& e = emitter(w, 48);
  e.burst = 30;
  e.rate = 120.0f;
  e.lifetime = 0.4f;
  e.tints = {glm::vec4(1, 0, 0, 1), glm::vec4(0, 0, 1, 1)};
  e.colors = {glm::vec4(1), glm::vec4(1, 1, 1, 0)};
  e.sizes = {0.1f, 0.3f, 0.0f};
  e.Play();
  run(e, 0.5f);

  const long before = test_support::allocations();
  for (int i = 0; i < 20; ++i) {
    e.Play();  // bursts over a full pool, a live one and an empty one
    // 30 from the burst and 40 here overfill the 48 slots, so the dropping path is counted too.
    e.Emit(40);
    run(e, 0.3f, 1.0f / 60.0f);
  }
  e.Stop();
  run(e, 1.0f);
  EXPECT_EQ(test_support::allocations() - before, 0);
  EXPECT_EQ(e.liveCount(), 0u);
}

TEST(Particles, an_emitter_draws_on_its_own_random_numbers_not_the_worlds) {
  // Both worlds start with the same sequence and b stays untouched, so a draw by the emitter from
  // a's generator would shift the numbers.
  engine::World a, b;
  ParticleEmitter& e = emitter(a, 64);
  e.burst = 50;
  e.Play();
  run(e, 0.3f);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a.random().next(), b.random().next());
}

TEST(Particles, in_a_canvas_particles_live_around_the_emitter_in_canvas_units) {
  engine::World w;
  engine::GameObject& canvas = w.createObject("Canvas");
  canvas.addComponent<engine::Canvas>();
  ParticleEmitter& e = emitter(w, 16, &canvas);
  e.gameObject().setLocalPosition({300, 200, 0});
  e.radius = 10.0f;
  e.angle = 180.0f;
  e.Emit(16);
  ASSERT_TRUE(e.inCanvas());
  for (const engine::Particle& p : e.particles()) {
    EXPECT_LE(glm::length(p.position), 10.0f + 1e-4f);
    EXPECT_EQ(p.velocity.z, 0.0f) << "flat on the canvas";
  }
}

TEST(Particles, a_squash_and_stretch_changes_only_the_drawn_scale_and_settles) {
  engine::World w;
  engine::GameObject& site = w.createObject("Site");
  // A scale of 2 here while drawnScale stays 1 shows that the two are kept apart.
  site.setLocalScale({2, 2, 2});
  auto& s = site.addComponent<engine::SquashStretch>();
  EXPECT_EQ(s.drawnScale(), glm::vec3(1.0f));
  s.Play();
  w.step(0.05f);
  EXPECT_LT(s.drawnScale().y, 1.0f) << "squashed first";
  EXPECT_GT(s.drawnScale().x, 1.0f) << "bulging at the sides";
  for (int i = 0; i < 3; ++i) w.step(0.05f);
  EXPECT_GT(s.drawnScale().y, 1.0f) << "then stretched";
  for (int i = 0; i < 10; ++i) w.step(0.05f);
  EXPECT_FALSE(s.IsPlaying());
  EXPECT_EQ(s.drawnScale(), glm::vec3(1.0f));
  EXPECT_EQ(site.localScale(), glm::vec3(2.0f)) << "the transform never moved";
}

/*
 * Drives a scale tween component through a stepped World and reads the result from its object's
 * local scale. A helper sets up the same half-second linear pulse from 1 to 1.5, and the tests
 * vary whether it starts by itself or waits for Play().
 */
#include "platform/tween_animation.h"

#include <gtest/gtest.h>

#include "platform/engine.h"

using namespace engine;

namespace {

TweenAnimation& pulse(World& w, bool autoPlay) {
  GameObject& o = w.createObject("Pulse");
  auto a = std::make_unique<TweenAnimation>();
  a->end = glm::vec3(1.5f);
  a->duration = 0.5f;
  a->ease = Ease::Linear;
  a->autoPlay = autoPlay;
  // The object takes ownership, so the returned reference lasts no longer than the object does.
  return static_cast<TweenAnimation&>(o.attach(std::move(a)));
}

}  // namespace

TEST(TweenAnimation, a_pulse_loops_back_and_forth_until_paused_and_plays_on) {
  World w;
  TweenAnimation& a = pulse(w, true);
  GameObject& o = a.gameObject();
  for (int i = 0; i < 30; ++i) w.step();  // 0.5 s: at the far end
  EXPECT_NEAR(o.localScale().x, 1.5f, 1e-3f);
  for (int i = 0; i < 30; ++i) w.step();  // and back
  EXPECT_NEAR(o.localScale().x, 1.0f, 1e-3f);
  // A quarter second stops the pulse halfway, away from both ends, so a later change of scale is
  // easy to tell.
  for (int i = 0; i < 15; ++i) w.step();
  a.Pause();
  const float held = o.localScale().x;
  for (int i = 0; i < 30; ++i) w.step();
  EXPECT_FLOAT_EQ(o.localScale().x, held);
  EXPECT_FALSE(a.IsPlaying());
  // The call goes by name with a delay of zero, and the two steps after it give it time to arrive
  // and move the scale.
  a.invoke("Play", 0.0f);  // level data plays it by name
  for (int i = 0; i < 2; ++i) w.step();
  EXPECT_TRUE(a.IsPlaying());
  EXPECT_NE(o.localScale().x, held);
}

TEST(TweenAnimation, without_auto_play_it_waits_for_play) {
  World w;
  TweenAnimation& a = pulse(w, false);
  for (int i = 0; i < 20; ++i) w.step();
  EXPECT_FLOAT_EQ(a.gameObject().localScale().x, 1.0f);
  a.Play();
  for (int i = 0; i < 15; ++i) w.step();
  EXPECT_NEAR(a.gameObject().localScale().x, 1.25f, 1e-3f);
}

TEST(TweenAnimation, level_data_names_its_kind_and_ease) {
  World w;
  const KindInfo* k = w.registry().find("TweenAnimation");
  ASSERT_NE(k, nullptr);
  EXPECT_NE(k->field("ease")->typeName.find("\"OutQuad\""), std::string::npos);
  EXPECT_NE(k->field("kind")->typeName.find("\"localRotate\""), std::string::npos);
}

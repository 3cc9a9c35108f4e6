/*
 * Tests easing in two ways: a sweep over the Ease values checks the rules they share, and a table
 * of single values pins down the curves. The name lookup is tested in both, since level data
 * refers to eases by name.
 */
#include "platform/ease.h"

#include <gtest/gtest.h>

namespace {

using engine::Ease;

TEST(Ease, every_ease_starts_at_zero_ends_at_one_and_round_trips_its_name) {
  // The bound is the value of OutBounce, so an ease placed after it in the enum would not be
  // swept.
  for (int i = 0; i <= static_cast<int>(Ease::OutBounce); ++i) {
    const Ease ease = static_cast<Ease>(i);
    SCOPED_TRACE(engine::easeName(ease));
    EXPECT_EQ(engine::evaluateEase(ease, 0.0f), 0.0f);
    EXPECT_EQ(engine::evaluateEase(ease, 1.0f), 1.0f);
    EXPECT_EQ(engine::evaluateEase(ease, -0.5f), 0.0f);
    EXPECT_EQ(engine::evaluateEase(ease, 1.5f), 1.0f);
    // No ease jumps: a small step in time gives a small step in value.
    for (float t = 0.0f; t < 1.0f; t += 0.01f)
      EXPECT_NEAR(engine::evaluateEase(ease, t), engine::evaluateEase(ease, t + 0.001f), 0.05f)
          << "t=" << t;
    bool ok = false;
    EXPECT_EQ(engine::easeFromName(engine::easeName(ease), &ok), ease);
    EXPECT_TRUE(ok);
  }
}

TEST(Ease, midpoints_and_names_from_level_data) {
  struct Case {
    Ease ease;
    float t;
    float expected;
  };
  // Worked values: OutQuad at 0.5 is 1 - 0.5 * 0.5 = 0.75, and InOutQuad at 0.25 is 2 * 0.25 *
  // 0.25 = 0.125.
  const Case cases[] = {
      {Ease::Linear, 0.5f, 0.5f},     {Ease::OutQuad, 0.5f, 0.75f},   {Ease::InQuad, 0.5f, 0.25f},
      {Ease::InOutQuad, 0.25f, 0.125f}, {Ease::OutCubic, 0.5f, 0.875f}, {Ease::InOutSine, 0.5f, 0.5f},
      {Ease::OutBounce, 0.5f, 0.765625f},
  };
  for (const Case& c : cases)
    EXPECT_NEAR(engine::evaluateEase(c.ease, c.t), c.expected, 1e-5f) << engine::easeName(c.ease);
  // Back overshoots below zero early, elastic above one.
  EXPECT_LT(engine::evaluateEase(Ease::InBack, 0.2f), 0.0f);
  EXPECT_GT(engine::evaluateEase(Ease::OutElastic, 0.15f), 1.0f);

  bool ok = false;
  EXPECT_EQ(engine::easeFromName("outquad", &ok), Ease::OutQuad);
  EXPECT_TRUE(ok);
  EXPECT_EQ(engine::easeFromName("INOUTBACK", &ok), Ease::InOutBack);
  EXPECT_TRUE(ok);
  // An unknown or empty name falls back to OutQuad, so only the flag tells it from a real
  // "outquad".
  EXPECT_EQ(engine::easeFromName("Wobble", &ok), Ease::OutQuad);
  EXPECT_FALSE(ok);
  EXPECT_EQ(engine::easeFromName("", &ok), Ease::OutQuad);
  EXPECT_FALSE(ok);
}

}  // namespace

#include "render/font.h"

#include <gtest/gtest.h>

#include "support/shipped_font.h"

namespace {

class RenderFont : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_support::shippedFont().font.has_value()) << testing_support::shippedFont().error;
  }
  const render::Font& font() const { return *testing_support::shippedFont().font; }

  static glm::vec2 spanX(const render::TextLayout& l) {
    glm::vec2 s(1e9f, -1e9f);
    for (const auto& q : l.quads) s = {std::min(s.x, q.min.x), std::max(s.y, q.max.x)};
    return s;
  }

};

}  // namespace

TEST_F(RenderFont, alignment_puts_the_line_left_of_centred_on_or_right_of_the_origin) {
  const auto left = font().layout("1000", 40.0f, engine::TextAlign::Left);
  const auto center = font().layout("1000", 40.0f, engine::TextAlign::Center);
  const auto right = font().layout("1000", 40.0f, engine::TextAlign::Right);
  ASSERT_EQ(left.quads.size(), 4u);
  // Quads carry the distance field's margin (8 atlas texels, 6.7 units at this size) plus the
  // glyphs' side bearings.
  EXPECT_NEAR(spanX(left).x, 0.0f, 8.0f);
  EXPECT_GT(spanX(left).y, 40.0f);
  EXPECT_NEAR(spanX(center).x + spanX(center).y, 0.0f, 4.0f);
  EXPECT_NEAR(spanX(right).y, 0.0f, 8.0f);
  EXPECT_NEAR(spanX(left).x - spanX(right).x, left.size.x, 0.01f);
  EXPECT_FLOAT_EQ(left.size.x, right.size.x);
}

TEST_F(RenderFont, lines_are_centred_vertically_and_grow_with_the_size) {
  const auto small = font().layout("Level1", 20.0f, engine::TextAlign::Left);
  const auto large = font().layout("Level1", 40.0f, engine::TextAlign::Left);
  EXPECT_NEAR(large.size.x, small.size.x * 2.0f, 0.5f);
  float top = -1e9f, bottom = 1e9f;
  for (const auto& q : large.quads) {
    top = std::max(top, q.max.y);
    bottom = std::min(bottom, q.min.y);
  }
  // The quads include the distance-field margin; their middle sits near 0.
  EXPECT_NEAR((top + bottom) * 0.5f, 0.0f, 6.0f);

  const auto two = font().layout("3/8\n4/10", 30.0f, engine::TextAlign::Center);
  EXPECT_EQ(two.quads.size(), 7u);
  EXPECT_GT(two.size.y, 30.0f);  // two lines
  EXPECT_GT(two.quads.front().min.y, two.quads.back().min.y);  // the first line is on top
}

TEST_F(RenderFont, odd_input_lays_out_without_failing) {
  EXPECT_TRUE(font().layout("", 30.0f, engine::TextAlign::Center).quads.empty());
  EXPECT_TRUE(font().layout("abc", 0.0f, engine::TextAlign::Center).quads.empty());
  EXPECT_TRUE(font().layout("   ", 30.0f, engine::TextAlign::Center).quads.empty());
  // A character the atlas lacks draws as '?'; broken UTF-8 as well.
  EXPECT_EQ(font().layout("\xE2\x9C\x88", 30.0f, engine::TextAlign::Left).quads.size(), 1u);
  EXPECT_EQ(font().layout("a\xC3", 30.0f, engine::TextAlign::Left).quads.size(), 2u);
  EXPECT_EQ(font().layout("caf\xC3\xA9", 30.0f, engine::TextAlign::Left).quads.size(), 4u);
}

TEST(RenderFontFile, a_missing_or_broken_font_is_a_clear_error) {
  std::string error;
  EXPECT_FALSE(render::Font::load("/nonexistent/font.ttf", &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
  const auto notFont = std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources" / "fonts" / "Comfortaa-OFL.txt";
  EXPECT_FALSE(render::Font::load(notFont, &error));
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

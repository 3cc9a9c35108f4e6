/*
 * Checks the image helpers through their public calls: built-in patterns are compared pixel for
 * pixel, a small PNG goes to disk and back, and bad paths or pixel data must return failure with
 * an error text.
 */
#include "render/images.h"

#include <gtest/gtest.h>

#include <set>

TEST(RenderImages, built_in_patterns_exist_and_differ) {
  std::set<std::vector<std::uint8_t>> seen;
  for (const char* name : {"white", "belt", "tiles", "stripes", "checker"}) {
    const auto img = render::builtinPattern(name);
    ASSERT_TRUE(img) << name;
    EXPECT_EQ(img->rgba.size(), static_cast<std::size_t>(img->width * img->height * 4)) << name;
    // The set holds whole pixel buffers, so insert reports false when two names give identical
    // pixels.
    EXPECT_TRUE(seen.insert(img->rgba).second) << name << " looks like another pattern";
  }
  EXPECT_FALSE(render::builtinPattern("marble"));
}

TEST(RenderImages, a_written_png_reads_back_the_same) {
  const auto file = std::filesystem::path(testing::TempDir()) / "airport_render_roundtrip.png";
  std::vector<std::uint8_t> rgb;
  // Red steps by 10 per pixel and ends at 230, so it fits a byte and tells the 24 pixels apart.
  for (int i = 0; i < 6 * 4; ++i) rgb.insert(rgb.end(), {static_cast<std::uint8_t>(i * 10), 7, 200});
  std::string error;
  ASSERT_TRUE(render::writePng(file, 6, 4, rgb, &error)) << error;
  const auto img = render::loadImage(file, &error);
  ASSERT_TRUE(img) << error;
  ASSERT_EQ(img->width, 6);
  ASSERT_EQ(img->height, 4);
  // Pixel 7 is row 1, column 1 of the 6-wide image, so a row mix-up shows here.
  EXPECT_EQ(img->rgba[4 * 7], 70);  // pixel 7, red
  EXPECT_EQ(img->rgba[4 * 7 + 3], 255);
  std::filesystem::remove(file);
}

TEST(RenderImages, bad_files_are_clear_errors) {
  std::string error;
  EXPECT_FALSE(render::loadImage("/nonexistent/sprite.png", &error));
  EXPECT_NE(error.find("/nonexistent/sprite.png"), std::string::npos);
  EXPECT_FALSE(render::writePng("/nonexistent/dir/shot.png", 2, 2, std::vector<std::uint8_t>(12, 0), &error));
  EXPECT_NE(error.find("/nonexistent/dir/shot.png"), std::string::npos);
  // A 2 by 2 image needs 12 bytes of RGB, so an empty buffer must be refused.
  EXPECT_FALSE(render::writePng("/tmp/x.png", 2, 2, {}, &error));
}

// Plays the real game in a window for a few frames and checks the screenshot's pixels. Needs a
// display: scripts/test.sh starts Xvfb; without one the test is skipped.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <stb/stb_image.h>

namespace fs = std::filesystem;

TEST(WindowedGame, screenshot_shows_the_floor_and_the_coin_pill_at_the_top) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const fs::path dir = fs::temp_directory_path() / ("airport_window_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path shot = dir / "shot.png";
  const std::string cmd = std::string(AIRPORT_EXE) + " --frames 10 --screenshot " + shot.string() + " --data-dir " +
                          (dir / "data").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  ASSERT_NE(px, nullptr);
  ASSERT_GT(w, 100);
  ASSERT_GT(h, w);  // portrait
  std::set<int> colours;
  int gold = 0, dark = 0;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const unsigned char* p = px + 3 * (y * w + x);
      colours.insert((p[0] >> 3) << 10 | (p[1] >> 3) << 5 | (p[2] >> 3));
      // The coin pill sits at the top centre: a gold coin and dark digits.
      if (y < h / 10 && x > w / 3 && x < 2 * w / 3) {
        if (p[0] > 200 && p[1] > 140 && p[2] < 120) ++gold;
        if (p[0] < 90 && p[1] < 90 && p[2] < 100) ++dark;
      }
    }
  }
  stbi_image_free(px);
  EXPECT_GT(colours.size(), 50u) << "the frame looks blank";
  EXPECT_GT(gold, 30) << "no coin icon at the top centre";
  EXPECT_GT(dark, 30) << "no coin digits at the top centre";
  fs::remove_all(dir);
}

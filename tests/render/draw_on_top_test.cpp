// A mesh drawn on top shows through the wall in front of it; without the flag the wall hides it.
// Drawn by the real renderer in a window (scripts/test.sh starts Xvfb; without a display the
// test is skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stb/stb_image.h>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Red pixels in the middle of a frame where a grey wall stands between the camera and a red box.
int redBehindTheWall(const fs::path& dir, bool drawOnTop) {
  const fs::path scene = dir / "scene.json";
  std::ofstream(scene) << R"({"objects": [
    {"name": "Sun", "rotation": [52, 60, 0], "components": [{"type": "Light"}]},
    {"name": "Camera", "position": [0, 2, -10], "components": [{"type": "Camera", "fieldOfView": 40}]},
    {"name": "Wall", "position": [0, 2, -5], "scale": [6, 6, 0.5],
     "components": [{"type": "MeshRenderer", "shape": "box", "color": "#808080"}]},
    {"name": "Marker", "position": [0, 2, 0],
     "components": [{"type": "MeshRenderer", "shape": "box", "color": "#FF0000", "emission": 1, "drawOnTop": )"
                      << (drawOnTop ? "true" : "false") << R"(}]}]})";
  const fs::path shot = dir / "shot.png";
  const std::string cmd = std::string(AIRPORT_EXE) + " --scene " + scene.string() + " --frames 3 --screen 200x200 --mute" +
                          " --screenshot " + shot.string() + " --data-dir " + (dir / "data").string() + " > " +
                          (dir / "out.txt").string() + " 2>&1";
  if (std::system(cmd.c_str()) != 0) return -1;
  int w = 0, h = 0, n = 0;
  unsigned char* px = stbi_load(shot.string().c_str(), &w, &h, &n, 3);
  if (!px) return -1;
  int red = 0;
  for (int y = h / 2 - 10; y < h / 2 + 10; ++y) {
    for (int x = w / 2 - 10; x < w / 2 + 10; ++x) {
      const unsigned char* p = px + 3 * (y * w + x);
      if (p[0] > 180 && p[1] < 90 && p[2] < 90) ++red;
    }
  }
  stbi_image_free(px);
  return red;
}

}  // namespace

TEST(DrawOnTop, a_marker_behind_a_wall_shows_through_it_only_with_the_flag) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const fs::path dir = fs::temp_directory_path() / ("airport_on_top_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  EXPECT_EQ(redBehindTheWall(dir, false), 0) << "the wall hides a plain mesh";
  EXPECT_EQ(redBehindTheWall(dir, true), 400) << "a mesh drawn on top shows through";
  fs::remove_all(dir);
}

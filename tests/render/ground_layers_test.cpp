// Flat things lying on the floor cover it wherever they lie, whichever way the scene lists
// them and whatever their surfaces: a marking two millimetres over the floor still shows where
// the depth buffer can no longer tell the two apart (a camera whose depth range is huge).
// Drawn by the real renderer in a window (scripts/test.sh starts Xvfb; without a display the
// test is skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "render/images.h"
#include "support/window_shot.h"

namespace {

std::string floorObject(const std::string& texture) {
  return R"({"name": "Floor", "position": [0, -0.05, 0], "scale": [30, 0.1, 30],
     "components": [{"type": "MeshRenderer", "shape": "box", "color": "#D8D8D8", "castShadows": false)" +
         (texture.empty() ? std::string() : R"(, "texture": ")" + texture + R"(")") + "}]}";
}

std::string markingObject(const std::string& texture) {
  return R"({"name": "Marking", "position": [0, 0.001, 0], "scale": [4, 0.002, 4],
     "components": [{"type": "MeshRenderer", "shape": "box", "color": "#D03030", "castShadows": false)" +
         (texture.empty() ? std::string() : R"(, "texture": ")" + texture + R"(")") + "}]}";
}

// Straight from above, orthographic, with a depth range of 10,000 km: the floor's and the
// marking's depths round to the same value.
std::string scene(const std::string& first, const std::string& second) {
  return R"({"objects": [
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Camera", "position": [0, 500, -0.01], "rotation": [89.9, 0, 0],
     "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 6, "nearPlane": 0.3, "farPlane": 10000000}]},
    )" + first + ",\n    " + second + "]}";
}

}  // namespace

TEST(GroundLayers, a_marking_on_the_floor_shows_whatever_the_order_and_surfaces) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
  const struct {
    const char* name;
    std::string floorTexture, markingTexture;
    bool markingFirst;
  } cases[] = {
      {"tiled_floor_listed_first", "tiles", "", false},
      {"tiled_floor_listed_last", "tiles", "", true},
      {"plain_floor_listed_first", "", "", false},
      {"plain_floor_listed_last", "", "", true},
      {"tiled_marking", "", "tiles", false},
  };
  for (const auto& c : cases) {
    const std::string floor = floorObject(c.floorTexture), marking = markingObject(c.markingTexture);
    const auto shot = testsupport::shootScene(c.markingFirst ? scene(marking, floor) : scene(floor, marking),
                                              std::string("ground_layers_") + c.name, 3, render::Quality::Medium);
    ASSERT_TRUE(shot) << c.name;
    // The marking is 4 of the view's 12 units across, in the middle: its inner half must be
    // red all over.
    const int w = shot->width, h = shot->height;
    int red = 0, seen = 0;
    for (int y = h / 2 - h / 12; y < h / 2 + h / 12; ++y) {
      for (int x = w / 2 - w / 12; x < w / 2 + w / 12; ++x) {
        const auto* p = &shot->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
        red += p[0] > p[1] + 50;
        ++seen;
      }
    }
    EXPECT_EQ(red, seen) << c.name << ": the floor shows through the marking";
  }
}

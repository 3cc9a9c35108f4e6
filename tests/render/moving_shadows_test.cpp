// The shadows of what moves are redrawn only where a mover was last frame and is now: a box
// sliding across the floor leaves no trail of shadows behind it. Drawn by the real renderer in
// a window (scripts/test.sh starts Xvfb; without a display the test is skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "render/images.h"
#include "support/window_shot.h"

namespace {

// A floor seen straight from above, a pillar that keeps still (so the still maps hold
// something) and a box: sliding fast from x = -180 to x = 180 over four seconds (a unit and a half
// a frame, so it leaves a part of the map behind every frame or two), or standing where
// the slide is after two.
std::string scene(bool sliding) {
  const std::string box = sliding
      ? R"("position": [-180, 0.5, 0], "components": [{"type": "MeshRenderer", "shape": "box", "color": "#E05030"},
           {"type": "TweenAnimation", "kind": "localMove", "end": [180, 0.5, 0], "duration": 4, "ease": "Linear"}])"
      : R"("position": [0, 0.5, 0], "components": [{"type": "MeshRenderer", "shape": "box", "color": "#E05030"}])";
  return R"({"objects": [
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Camera", "position": [0, 12, -0.01], "rotation": [89.9, 0, 0],
     "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 6, "farPlane": 40}]},
    {"name": "Floor", "position": [0, -0.05, 0], "scale": [30, 0.1, 30],
     "components": [{"type": "MeshRenderer", "shape": "box", "color": "#D8D8D8", "castShadows": false}]},
    {"name": "Pillar", "position": [0, 1, 4], "scale": [1, 2, 1],
     "components": [{"type": "MeshRenderer", "shape": "box", "color": "#4070C0"}]},
    {"name": "Box", )" + box + "}]}";
}

std::optional<render::Image8> shoot(render::Quality quality, bool sliding, const std::string& name) {
  // 120 frames, two seconds: the sliding box is halfway, at x = 0
  return testsupport::shootScene(scene(sliding), "moving_shadows_" + name, 120, quality);
}

}  // namespace

TEST(MovingShadows, a_sliding_box_leaves_no_shadows_where_it_was) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
  for (const auto& [quality, name] : {std::pair{render::Quality::Medium, "medium"}, std::pair{render::Quality::Low, "low"}}) {
    const auto slid = shoot(quality, true, std::string(name) + "_slid");
    const auto stood = shoot(quality, false, std::string(name) + "_stood");
    ASSERT_TRUE(slid && stood) << name;
    ASSERT_EQ(slid->rgba.size(), stood->rgba.size()) << name;
    // 12 world units across 240 pixels: everything more than 2.5 units either side of the
    // box's column (its own shadow falls within that) must be the same in both, the slide's
    // path included.
    const int w = slid->width, h = slid->height;
    long long worst = 0, darker = 0;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        if (std::abs(x - w / 2) < 50) continue;
        const auto* a = &slid->rgba[static_cast<std::size_t>((y * w + x) * 4)];
        const auto* b = &stood->rgba[static_cast<std::size_t>((y * w + x) * 4)];
        const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
        worst = std::max<long long>(worst, d);
        darker += (b[0] + b[1] + b[2]) - (a[0] + a[1] + a[2]) > 30;
      }
    }
    EXPECT_EQ(darker, 0) << name << ": pixels shaded along the slide's path";
    EXPECT_LT(worst, 30) << name;
  }
}

// The maps of what keeps still are drawn again when a still caster changes: a pillar that stood
// for a second and then jumped elsewhere (or shrank away) leaves no shadow where it stood, once
// it has kept still again. Drawn by the real renderer in a window (scripts/test.sh starts Xvfb;
// without a display the test is skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "render/images.h"
#include "support/window_shot.h"

namespace {

// A floor seen straight from above and a pillar, described by its own JSON fields.
std::string scene(const std::string& pillar) {
  return R"({"objects": [
    {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light"}]},
    {"name": "Camera", "position": [0, 12, -0.01], "rotation": [89.9, 0, 0],
     "components": [{"type": "Camera", "orthographic": true, "orthographicSize": 6, "farPlane": 40}]},
    {"name": "Floor", "position": [0, -0.05, 0], "scale": [30, 0.1, 30],
     "components": [{"type": "MeshRenderer", "shape": "box", "color": "#D8D8D8", "castShadows": false}]},
    {"name": "Pillar", )" + pillar + "}]}";
}

// The frame after 150 frames (2.5 s): a change made at 1 s has kept still for well over the
// half second that makes a caster still again.
std::optional<render::Image8> shoot(const std::string& pillar, const std::string& name) {
  return testsupport::shootScene(scene(pillar), "still_shadows_" + name, 150, render::Quality::Medium);
}

// Pixels of shadow on the floor: well darker than the bare floor, and grey rather than the
// pillar's blue.
long long shadowPixels(const render::Image8& image) {
  long long n = 0;
  for (std::size_t i = 0; i + 3 < image.rgba.size(); i += 4) {
    const int r = image.rgba[i], g = image.rgba[i + 1], b = image.rgba[i + 2];
    n += r + g + b < 3 * 180 && b - r < 60;
  }
  return n;
}

}  // namespace

TEST(StillShadows, a_still_caster_that_changes_is_drawn_again_where_it_is_now) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
  const std::string mesh = R"("components": [{"type": "MeshRenderer", "shape": "box", "color": "#4070C0"})";
  const struct {
    const char* name;
    bool casts;           // whether it casts a shadow once changed
    std::string changed;  // stands still for a second, then changes in one frame
    std::string settled;  // how it looks once changed, from the start
  } cases[] = {
      {"jumped", true,
       R"("position": [-3, 1, 0], "scale": [1, 2, 1], "components": [{"type": "MeshRenderer", "shape": "box", "color": "#4070C0"},
          {"type": "TweenAnimation", "kind": "localMove", "end": [3, 1, 0], "duration": 0.01, "delay": 1, "loops": 1, "ease": "Linear"}])",
       R"("position": [3, 1, 0], "scale": [1, 2, 1], )" + mesh + "]"},
      {"shrank_away", false,
       R"("position": [-3, 1, 0], "scale": [1, 2, 1], "components": [{"type": "MeshRenderer", "shape": "box", "color": "#4070C0"},
          {"type": "TweenAnimation", "kind": "scale", "end": [0.01, 0.01, 0.01], "duration": 0.01, "delay": 1, "loops": 1, "ease": "Linear"}])",
       R"("position": [-3, 1, 0], "scale": [0.01, 0.01, 0.01], )" + mesh + "]"},
  };
  for (const auto& c : cases) {
    const auto changed = shoot(c.changed, std::string(c.name) + "_changed");
    const auto settled = shoot(c.settled, std::string(c.name) + "_settled");
    ASSERT_TRUE(changed && settled) << c.name;
    ASSERT_EQ(changed->rgba.size(), settled->rgba.size()) << c.name;
    // The whole picture alike: no shadow left where the pillar stood, and its shadow (if any)
    // where it is now.
    long long worst = 0, differing = 0;
    for (std::size_t i = 0; i + 3 < changed->rgba.size(); i += 4) {
      const auto* a = &changed->rgba[i];
      const auto* b = &settled->rgba[i];
      const int d = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
      worst = std::max<long long>(worst, d);
      differing += d > 30;
    }
    EXPECT_EQ(differing, 0) << c.name << ": pixels differ from the pillar that stood there all along";
    EXPECT_LT(worst, 30) << c.name;
    if (c.casts) EXPECT_GT(shadowPixels(*changed), 300) << c.name << ": the pillar casts no shadow where it is now";
    else EXPECT_LT(shadowPixels(*changed), 20) << c.name << ": a shadow is left where the pillar stood";
  }
}

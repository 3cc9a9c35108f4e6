// Every build of the UI program (one per sprite kind, whole and radially filled, and text)
// compiles on this GPU and draws its sprite. Drawn by the real renderer in a window
// (scripts/test.sh starts Xvfb; without a display the test is skipped).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/modules.h"
#include "host/desktop.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "render/images.h"

TEST(UiVariants, every_sprite_kind_builds_and_draws_whole_and_radially_filled) {
  if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "no display";
  // A 240x240 canvas: one row of sprites drawn whole, one filled three quarters round, and a
  // word of text under them, on the screen's pale blue (no camera).
  const char* sprites[] = {"", "rounded", "circle", "ring", "coin", "arrow", "glow", "star"};
  std::string children;
  int column = 0;
  for (const char* sprite : sprites) {
    for (int row = 0; row < 2; ++row) {
      const std::string at = "[" + std::to_string(15 + column * 28) + ", " + std::to_string(-30 - row * 60) + ", 0]";
      children += std::string(children.empty() ? "" : ",\n") + R"({"name": "S)" + std::to_string(column) +
                  std::to_string(row) + R"(", "position": )" + at +
                  R"(, "components": [{"type": "UiRect", "size": [26, 26], "anchor": [0, 1], "pivot": [0.5, 0.5]},
                     {"type": "Image", "sprite": ")" + sprite + R"(", "color": "#FFD040")" +
                  (row == 1 ? R"(, "fillMethod": "radial", "fillAmount": 0.75)" : "") + "}]}";
    }
    ++column;
  }
  children += R"(,
    {"name": "Word", "position": [0, -70, 0], "components": [{"type": "UiRect", "size": [240, 60]},
      {"type": "Text", "text": "GO", "fontSize": 48, "color": "#FFFFFF"}]})";
  const std::string scene = R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas", "referenceResolution": [240, 240]}],
    "children": [)" + children + "]}]}";

  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "airport_ui_variants";
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "scene.json") << scene;
  engine::World world;
  app::registerGameKinds(world.registry());
  ASSERT_TRUE(world.resources().loadScene(dir / "scene.json").empty());
  host::WindowOptions options;
  options.size = {240, 240};
  options.frames = 2;
  options.fixedFrame = 1.0f / 60.0f;
  options.screenshot = dir / "shot.png";
  ASSERT_EQ(host::runWindow(world, options), 0);
  for (const std::string& line : world.log().lines()) EXPECT_EQ(line.find("ui program"), std::string::npos) << line;

  std::string error;
  const auto shot = render::loadImage(options.screenshot, &error);
  ASSERT_TRUE(shot) << error;
  const auto lit = [&](int x0, int y0, int size) {
    int n = 0;
    for (int y = y0; y < y0 + size; ++y)
      for (int x = x0; x < x0 + size; ++x) {
        const auto* p = &shot->rgba[(static_cast<std::size_t>(y) * shot->width + x) * 4];
        n += p[0] > 200;  // the sprites' yellow and the text's white; the screen's blue is darker in red
      }
    return n;
  };
  // Each sprite leaves something drawn in its cell (y down on screen), the text too.
  for (int c = 0; c < column; ++c) {
    for (int row = 0; row < 2; ++row) {
      EXPECT_GT(lit(15 + c * 28 - 13, 30 + row * 60 - 13, 26), 20) << sprites[c] << (row ? " filled radially" : "");
    }
  }
  EXPECT_GT(lit(95, 165, 50), 20) << "the text";
  EXPECT_EQ(lit(95, 105, 50), 0) << "between the rows and the text";
}

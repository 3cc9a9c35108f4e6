// A scene written to a scratch folder, played in a real window for a number of fixed frames, and
// its last frame read back: for tests that look at what the renderer drew.
#pragma once

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "app/modules.h"
#include "host/desktop.h"
#include "platform/resources.h"
#include "platform/world.h"
#include "render/images.h"

namespace testsupport {

// Nothing when the scene does not load or the window does not run.
inline std::optional<render::Image8> shootScene(const std::string& sceneJson, const std::string& name, int frames,
                                                render::Quality quality) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / ("airport_shot_" + name);
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "scene.json") << sceneJson;
  engine::World world;
  app::registerGameKinds(world.registry());
  if (!world.resources().loadScene(dir / "scene.json").empty()) return std::nullopt;
  host::WindowOptions options;
  options.size = {240, 240};
  options.frames = frames;
  options.fixedFrame = 1.0f / 60.0f;
  options.screenshot = dir / "shot.png";
  options.quality = quality;
  if (host::runWindow(world, options) != 0) return std::nullopt;
  std::string error;
  return render::loadImage(options.screenshot, &error);
}

}  // namespace testsupport

// Draws one world into the current OpenGL ES 3.0 (or desktop 3.3 core) context, pass after
// pass: the shadow maps fitted to the camera's view (shadow_pass), the lit meshes instanced per
// shape and texture and the transparent ones back to front (world_pass), world labels as
// billboards (label_pass), every canvas (hud_pass), and the offscreen targets' way into the
// window (post_pass). Reads the scene and the UI model only. Needs a current context with
// gl::load() done; everything it made on the GPU is deleted with it.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/world.h"
#include "render/frame_stats.h"
#include "render/quality.h"
#include "render/views.h"

namespace render {

class Renderer {
 public:
  using Stats = FrameStats;

  // Builds meshes, programs and the font. Null with `error` set when something is missing.
  // `cacheDir` (may be empty) keeps what is slow to build and the same on every launch: the
  // font's atlas.
  static std::unique_ptr<Renderer> create(const std::filesystem::path& resourceDir, bool desktopGl,
                                          std::string* error, const std::filesystem::path& cacheDir = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws a frame of `world` into the default framebuffer of `drawable` pixels. `dt` drives
  // presentation-only motion (limb swing, button squash).
  void draw(engine::World& world, glm::ivec2 drawable, float dt);
  // Reads back what draw() left in the back buffer and writes it as PNG.
  bool capture(const std::filesystem::path& png, std::string* error) const;

  void setQuality(Quality quality);
  Level level() const;  // what the next frame is drawn at

  const Stats& stats() const { return stats_; }

 private:
  struct Impl;
  explicit Renderer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  Stats stats_;
};

}  // namespace render

// Draws one world into the current OpenGL ES 3.0 (or desktop 3.3 core) context: the sun's
// shadow map fitted to the camera's view, the lit meshes instanced per shape and texture,
// transparent meshes back to front, world labels as billboards, then every canvas. Reads the
// scene and the UI model only. Needs a current context with gl::load() done.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "platform/world.h"
#include "render/quality.h"

namespace render {

// The camera as the renderer uses it, with the aspect of the drawable.
struct ViewSetup {
  glm::mat4 view{1.0f};
  glm::mat4 projection{1.0f};
  glm::vec3 position{0.0f};
  glm::vec3 right{1, 0, 0}, up{0, 1, 0}, forward{0, 0, 1};
};
// The view matrix keeps the camera object's +x on the screen's right and its +z into the
// screen (how level data places cameras), so it includes a mirror: front faces turn clockwise.
ViewSetup viewFor(const glm::mat4& cameraWorld, float fovDegrees, float nearPlane, float farPlane, bool orthographic,
                  float orthographicSize, float aspect);

// An orthographic sun view that covers the part of the ground (and what stands on it up to
// `height`) the camera sees, nearer than `maxDistance`, with texel-snapped bounds.
glm::mat4 fitShadow(const ViewSetup& view, glm::vec3 lightDirection, float height, float maxDistance,
                    int resolution);

// The contact-shadow view: looking straight up from below the floor over the same ground
// footprint, so its depth map holds the height of the lowest caster surface above each point.
struct ContactView {
  glm::mat4 viewProj{1.0f};
  float bottom = -1.0f;  // world y of depth 0
  float depth = 1.0f;    // world units from depth 0 to depth 1
  float extent = 1.0f;   // world units across the map
};
ContactView fitContact(const ViewSetup& view, float maxDistance, int resolution);

class Renderer {
 public:
  struct Stats {
    int drawCalls = 0;
    int meshInstances = 0;   // drawn in the main pass
    int shadowCasters = 0;   // drawn into the shadow map
    int uiQuads = 0;
  };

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

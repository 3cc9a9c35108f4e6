// What the renderer draws, described in the scene: meshes with materials, cameras and the one
// sun light. Game code sets these like any other component; only the renderer reads them.
#pragma once

#include <glm/glm.hpp>
#include <optional>
#include <string>

#include "platform/object.h"

namespace engine {

enum class Shape { Box, RoundedBox, Cylinder, Sphere, Capsule, Cone, Plane };

// Each renderer holds its own copy: changing one object's colour or texture offset (a scrolling
// belt) never changes another's.
struct Material {
  glm::vec4 color{1.0f};
  std::string texture;              // resources/textures/<name>.png, or a built-in pattern
  glm::vec2 textureOffset{0.0f};    // main-texture offset, in texture repeats
  glm::vec2 textureTiling{1.0f};
  float emission = 0.0f;            // 0..1: how much the colour ignores lighting
};

// A built-in shape fitted into the unit cube (-0.5..0.5) and scaled by the object's transform.
class MeshRenderer : public Component {
 public:
  Shape shape = Shape::Box;
  Material material;
  // A model from resources/models/<name>.json, drawn instead of `shape`: in its own units (not
  // the unit cube), its tinted parts in `material.color`.
  std::string model;
  float roundness = 0.15f;  // RoundedBox corner radius, as a share of the smallest side
  bool castShadows = true;
  bool visible = true;
  // Drawn after the rest of the world, over whatever stands in front of it (a marker that must
  // never hide behind furniture).
  bool drawOnTop = false;
};

class Camera : public Component {
 public:
  float fieldOfView = 40.0f;  // vertical, degrees
  float nearPlane = 0.3f;
  float farPlane = 300.0f;
  bool orthographic = false;
  float orthographicSize = 5.0f;
  glm::vec4 clearColor{0.62f, 0.80f, 0.93f, 1.0f};
  int depth = 0;         // cameras draw from low to high depth
  bool uiCamera = false;  // draws only canvases (the HUD's camera)

  // The camera that draws the world: the active non-UI camera of lowest depth.
  static Camera* main(World& world);

  // Where a world point lands on a screen of `screen` pixels (origin top left, y down), as the
  // renderer draws it; nullopt for a point behind the camera. A point is in view when both
  // coordinates lie within the screen.
  std::optional<glm::vec2> worldToScreen(glm::vec3 point, glm::vec2 screen) const;
};

// A springy squash and stretch of how an object and what it holds are drawn, about the object's
// origin: squashed flat first, then stretched tall, settling back within `duration`. Only the
// drawing changes: the transform (and every collider under it) stays as it is. Play() starts it
// again from the beginning; it runs on game time.
class SquashStretch : public Component {
 public:
  float amount = 0.2f;     // how far the first squash goes (share of the height)
  float duration = 0.5f;   // seconds

  SquashStretch();
  void Play();
  bool IsPlaying() const { return t_ >= 0.0f; }
  // The scale the renderer applies on top of the object's own: (1, 1, 1) at rest.
  glm::vec3 drawnScale() const;

  void onFrame() override;

 private:
  float t_ = -1.0f;  // seconds since Play, below 0 at rest
};

// The one directional light; it shines along its object's +z.
class Light : public Component {
 public:
  glm::vec3 color{1.0f, 0.96f, 0.88f};
  float intensity = 1.0f;
  glm::vec3 ambient{0.55f, 0.63f, 0.75f};  // sky-coloured fill, keeps shadows blue-grey
  float shadowStrength = 0.55f;
};

}  // namespace engine

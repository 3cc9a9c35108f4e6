// Walks the scene once per frame and turns it into what the GPU passes need: mesh instances
// with their drawn world matrices (character poses and squash-and-stretch applied), world-space
// labels, particle emitters, the camera and the light. Reads the scene only; nothing here
// writes to it. CPU only, so it is testable.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "platform/particles.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "platform/world.h"
#include "render/pose.h"

namespace render {

struct MeshInstance {
  glm::mat4 model{1.0f};
  glm::vec4 color{1.0f};
  glm::vec4 uvTransform{1.0f, 1.0f, 0.0f, 0.0f};  // tiling xy, offset zw
  glm::vec4 shape{0.0f};                          // rounding xyz (local units), emission w
  const engine::MeshRenderer* renderer = nullptr;
  bool transparent() const { return color.a < 0.999f; }
};

// A Text or Image outside any canvas: a billboard at its object's drawn position.
struct WorldLabel {
  glm::mat4 world{1.0f};
  const engine::GameObject* object = nullptr;
  const engine::Text* text = nullptr;
  const engine::Image* image = nullptr;
  std::size_t order = 0;  // hierarchy order, to keep children over parents at equal depth
};

struct SceneView {
  std::vector<MeshInstance> meshes;
  std::vector<WorldLabel> labels;
  std::vector<const engine::ParticleEmitter*> emitters;  // world emitters with live particles
  const engine::Camera* camera = nullptr;
  glm::mat4 cameraWorld{1.0f};
  const engine::Light* light = nullptr;
  glm::vec3 lightDirection{0.3f, -0.8f, 0.5f};  // normalised, the way the light travels

  void clear();
};

// Fills `out` from the world's active objects. `dt` advances character poses.
void gatherScene(engine::World& world, Poser& poser, float dt, SceneView& out);

}  // namespace render

// One frame as the passes see it: the views, and the scene's meshes culled and sorted per
// pass into batches of one instance stream. Planned once, then read by every pass.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/visual.h"
#include "render/batches.h"
#include "render/scene.h"
#include "render/textures.h"
#include "render/views.h"

namespace render {

struct Frame {
  const engine::Camera* camera = nullptr;
  glm::ivec2 size{1};  // of the world's target
  GLuint target = 0;   // the framebuffer the world is drawn into
  glm::vec4 clear{0.0f};
  ViewSetup view;
  glm::mat4 viewProj{1.0f}, lightViewProj{1.0f};
  ContactView ground;
  glm::vec3 lightDir{0.0f, -1.0f, 0.0f};

  std::vector<Batch> opaque, transparent, casters, contactCasters;
  // Where the casters' instances start in the stream, in floats: the shadow passes compare
  // that part with last frame's.
  std::size_t castersBegin = 0, contactBegin = 0;

  // Scratch, kept to spare the allocations.
  std::vector<GLuint> textures;
  std::vector<int> litMeshes, shadowMeshes;  // the mesh variant of each for the lit and the shadow passes
  std::vector<std::uint8_t> groundFlags;
  std::vector<float> depth;
  std::vector<std::uint32_t> opaqueIndices, transparentIndices, casterIndices, contactIndices;
};

// Flat things lying on the floor that cast nothing (the floor itself, lane markings, pads):
// they take their shadows from the ground map.
bool isGround(const MeshInstance& m);

// The radius of the curves of `m` in world units (its sides, ends or rounded edges); 0 for a
// shape without any.
float curveRadius(const MeshInstance& m);

// Fills `frame`'s views for `camera` and its batches from `scene`, and the instances into
// `instances` (then uploaded). `sunSize` and `groundSize` are the shadow maps' sizes in texels.
void planFrame(const SceneView& scene, const engine::Camera& camera, int sunSize, int groundSize,
               TextureCache& textures, engine::World& world, InstanceStream& instances, Frame& frame,
               FrameStats& stats);

}  // namespace render

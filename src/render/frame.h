// One frame as the passes see it: the views, and the scene's meshes culled and sorted per
// pass into batches of one instance stream. Planned once, then read by every pass.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <string>
#include <vector>

#include "platform/visual.h"
#include "render/batches.h"
#include "render/scene.h"
#include "render/textures.h"
#include "render/views.h"

namespace render {

// Which meshes have kept still. A caster that has not moved for half a second joins the
// static shadows, which are drawn once and kept; one that moves leaves them at once.
class MotionTracker {
 public:
  static constexpr int kStillFrames = 30;
  // Whether `m` has been where it is now for kStillFrames frames or more.
  bool still(const MeshInstance& m);
  // Forgets meshes not seen for a while.
  void endFrame();

 private:
  struct Entry {
    glm::mat4 model{0.0f};
    int stillFrames = 0;
    unsigned seen = 0;
  };
  std::unordered_map<const engine::MeshRenderer*, Entry> entries_;
  unsigned frame_ = 0;
};

struct Frame {
  const engine::Camera* camera = nullptr;
  glm::ivec2 size{1};  // of the world's target
  GLuint target = 0;   // the framebuffer the world is drawn into
  glm::vec4 clear{0.0f};
  ViewSetup view;
  glm::mat4 viewProj{1.0f}, lightViewProj{1.0f};
  ContactView ground;
  glm::vec3 lightDir{0.0f, -1.0f, 0.0f};

  // The shadow casters: what has kept still (the built airport) and what moves, each in the
  // sun's view and in the contact view.
  struct Casters {
    std::vector<Batch> sun, contact;
  };
  std::vector<Batch> opaque, transparent;
  std::vector<Batch> onTop;  // drawn last, over the world (MeshRenderer::drawOnTop)
  Casters still, moving;
  // Where the still and the moving casters' instances start in the stream, in floats: the
  // shadow pass compares each part with last frame's.
  std::size_t stillBegin = 0, movingBegin = 0;
  // Where the moving casters fall in the sun's map and in the ground map, as rectangles
  // (min x, min y, max x, max y) in the maps' clip space: the shadow pass redraws only there.
  std::vector<glm::vec4> movingSunAreas, movingGroundAreas;
  MotionTracker motion;

  // Scratch, kept to spare the allocations.
  std::vector<GLuint> textures;
  std::vector<int> litMeshes, shadowMeshes;  // the mesh variant of each for the lit and the shadow passes
  std::vector<std::string> missingModels;    // named by a renderer but not loaded, said once each
  std::vector<std::uint8_t> groundFlags;
  std::vector<float> depth;
  std::vector<float> groundTops;  // of the ground's meshes: where their top is
  std::vector<std::uint32_t> opaqueIndices, transparentIndices, onTopIndices;
  std::vector<std::uint32_t> casterIndices[2][2];  // by [moving][contact]
};

// How high above the floor a surface still casts a contact shade (the ground map's CONTACT
// program fades it out up to here).
constexpr float kContactReach = 0.7f;

// Flat things lying on the floor that cast nothing (the floor itself, lane markings, pads):
// they take their shadows from the ground map. A model's `bounds` tell its height.
bool isGround(const MeshInstance& m, const ModelBounds* bounds = nullptr);
// The height of the top of a mesh lying on the floor, in world units.
float groundTop(const MeshInstance& m, const ModelBounds* bounds = nullptr);

// The radius of the curves of `m` in world units (its sides, ends or rounded edges); 0 for a
// shape without any.
float curveRadius(const MeshInstance& m);

// The rectangle (min x, min y, max x, max y) a sphere covers in an orthographic view's clip space.
glm::vec4 footprint(const glm::mat4& viewProj, glm::vec3 center, float radius);

// Fills `frame`'s views for `camera` and its batches from `scene`, and the instances into
// `instances` (then uploaded). `sunSize` is the sun map's size in texels. `meshes` holds the
// models: one a renderer names that is not loaded draws nothing (said once).
void planFrame(const SceneView& scene, const engine::Camera& camera, int sunSize,
               TextureCache& textures, const MeshSet& meshes, engine::World& world, InstanceStream& instances,
               Frame& frame, FrameStats& stats);

}  // namespace render

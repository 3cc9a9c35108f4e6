// Low-poly parts for models built from resource files: lathes (fuselages, barrels, cones),
// extruded outlines with a bevel (wings, fins, signs), rounded boxes, capsules, boxes and
// spheres, each placed by a transform and painted with a colour into one MeshData, so a whole
// multi-coloured model is one draw. CPU only, so it can be checked without a GPU.
//
// Every shape takes the builder's detail level: 0 is full, each step up halves the segments of
// curved surfaces (never below what keeps the shape recognisable), so one model definition
// gives its own coarser versions for distance and for shadows.
#pragma once

#include <glm/glm.hpp>
#include <span>
#include <vector>

#include "render/meshes.h"

namespace render {

// Segments for a curve of `full` segments at `detail`, at least `minimum`.
int detailSegments(int full, int detail, int minimum);

struct PartPaint {
  glm::vec3 color{1.0f};  // the part's own colour (0..1, as in level data)
  float tint = 0.0f;      // 0..1: how much the instance's colour replaces it (1: the renderer's colour times `color`)
  bool smooth = true;     // normals shared across gentle edges, or one normal per face
};

class MeshBuilder {
 public:
  explicit MeshBuilder(int detail = 0) : detail_(detail) {}

  int detail() const { return detail_; }
  // What the next parts are placed by and painted with.
  void setTransform(const glm::mat4& m) { transform_ = m; }
  const glm::mat4& transform() const { return transform_; }
  void setPaint(const PartPaint& paint) { paint_ = paint; }

  // A surface of revolution about +y: `profile` holds (radius, height) points from bottom to
  // top; an end whose radius is above zero is closed with a flat cap unless left open (caps
  // nobody sees cost triangles). `sides` at full detail.
  enum Caps { kNoCaps = 0, kBottomCap = 1, kTopCap = 2, kBothCaps = 3 };
  void lathe(std::span<const glm::vec2> profile, int sides, int caps = kBothCaps);
  // An outline in the xy plane (either winding) extruded `depth` along z, centred on z = 0,
  // its edges chamfered by `bevel`. Depth 0: the flat outline alone, facing +z (decals, panels).
  void extrude(std::span<const glm::vec2> outline, float depth, float bevel);
  // Centred boxes of `size`; `radius` rounds every edge (rounded box), with `arc` segments per
  // quarter circle at full detail.
  void box(glm::vec3 size);
  void roundedBox(glm::vec3 size, float radius, int arc = 3);
  // Along y, `height` from end to end (at least 2 * radius), centred.
  void capsule(float radius, float height, int sides = 12);
  void sphere(float radius, int sides = 12);
  void cylinder(float radius, float height, int sides = 12, int caps = kBothCaps);

  // Darkens what is near the floor (y = 0 of the model) and faces turned down: a baked
  // contact occlusion, so models sit on the ground without a pass of their own.
  void bakeGroundOcclusion(float strength = 0.4f, float reach = 0.6f);

  MeshData take();
  // Triangle corners added so far (three a triangle), before take() merges the shared ones.
  std::size_t cornerCount() const { return corners_.size(); }

 private:
  // Triangles of one part in its own space; finished (placed, normals, colours) together.
  struct Tri {
    glm::vec3 p[3];
  };
  void finishPart(const std::vector<Tri>& tris);
  void chamferedBox(glm::vec3 half, float radius);

  int detail_ = 0;
  glm::mat4 transform_{1.0f};
  PartPaint paint_;
  std::vector<MeshVertex> corners_;  // three per triangle, placed and painted; indexed by take()
};

}  // namespace render

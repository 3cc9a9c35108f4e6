// The built-in shapes as triangle meshes, generated in code and fitted into the unit cube
// (-0.5..0.5); each object's world matrix scales them. Plain CPU data, so it can be checked
// without a GPU.
//
// Rounded boxes and capsules keep their rounding round in world units under any scale: their
// vertices are stored as an inner-corner direction plus an offset direction, and the vertex
// shader places them as  corner * (0.5 - r) + offset * r  with r (per axis, in local units)
// computed per instance by roundingFor(). Other shapes store plain positions.
//
// Texture coordinates: boxes (and rounded boxes, projected in the shader) map top and bottom
// faces as u = x, v = z; the x sides as u = z, v = y; the z sides as u = x, v = y, each 0..1
// across the face. Cylinders and cones wrap u once around, v up the side.
#pragma once

#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "platform/visual.h"

namespace render {

struct MeshVertex {
  glm::vec3 position{0.0f};  // plain shapes; zero for rounded ones
  glm::vec3 normal{0.0f};    // surface normal; for rounded shapes also the offset direction
  glm::vec2 uv{0.0f};
  glm::vec3 corner{0.0f};    // rounded shapes: the inner corner (each axis -1, 0 or +1)
  glm::vec3 face{0.0f};      // rounded boxes: the flat face this vertex belongs to (uv projection)
  // Models' paint: rgb the part's colour (occlusion baked in), a how much the instance's colour
  // tints it. The built-in shapes are white and fully tinted: the instance's colour alone.
  glm::u8vec4 color{255, 255, 255, 255};
};

struct MeshData {
  std::vector<MeshVertex> vertices;
  std::vector<std::uint16_t> indices;  // triangles, counter-clockwise seen from outside
};

constexpr int kShapeCount = 7;
inline int shapeIndex(engine::Shape s) { return static_cast<int>(s); }

// Curved shapes come in steps of detail, coarsest first. A step is the number of segments a
// full circle of the shape is cut into (a quarter arc gets a quarter of them); the renderer
// picks one per object and pass by the size of its curve on screen or in the shadow map.
constexpr int kDetailSteps = 5;
constexpr int kCircleSegments[kDetailSteps] = {8, 12, 16, 24, 32};
// The coarsest step whose facets stray from a true curve of `radiusPixels` radius by at most
// about a pixel (or texel), which the rasterizer's own stair-steps already cover.
int detailFor(float radiusPixels);

// `step` of detail (kDetailSteps - 1 is the finest). `openBottom` leaves out the triangles that
// face straight down, within 25 degrees: never seen on an upright object from a camera
// looking down on it at more than 35 degrees.
MeshData buildMesh(engine::Shape shape, int step = kDetailSteps - 1, bool openBottom = false);

// Every mesh the renderer keeps: each shape at each step, closed and open at the bottom. Shapes
// without curves (boxes, planes) have one step.
constexpr int kMeshVariants = kShapeCount * kDetailSteps * 2;
inline int meshVariant(engine::Shape shape, int step, bool openBottom) {
  if (shape == engine::Shape::Box || shape == engine::Shape::Plane) step = 0;
  return (shapeIndex(shape) * kDetailSteps + step) * 2 + (openBottom ? 1 : 0);
}

// Where a vertex lands in the unit cube, the same formula as the vertex shader.
glm::vec3 placeVertex(const MeshVertex& v, glm::vec3 rounding);

// The per-axis rounding (local units) for one instance of a shape at the given world scale;
// zero for shapes that are not rounded. `roundness` is MeshRenderer::roundness.
glm::vec3 roundingFor(engine::Shape shape, glm::vec3 scale, float roundness);

}  // namespace render

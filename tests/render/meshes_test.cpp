/*
 * Checks the unit meshes behind the engine's shapes, which are built once per detail step and
 * fitted to an object's scale afterwards. buildMesh gives the vertices, roundingFor turns a scale
 * and roundness into a per-axis rounding, and placeVertex combines the two into a position in the
 * unit cube. Multiplying by the scale then gives world units, which is how the rounding tests
 * measure radii. Further tests cover the choice of detail step and the variant with an open
 * bottom.
 */
#include "render/meshes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Shape;

struct ShapeCase {
  Shape shape;
  glm::vec3 scale;  // a world scale to place rounded shapes at
  bool closed;
};

const ShapeCase kShapes[] = {
    {Shape::Box, {1, 1, 1}, true},    {Shape::RoundedBox, {3, 1, 0.5f}, true},    {Shape::Cylinder, {1, 2, 1}, true},
    {Shape::Sphere, {1, 1, 1}, true}, {Shape::Capsule, {0.2f, 1.0f, 0.3f}, true}, {Shape::Cone, {1, 1, 1}, true},
    {Shape::Plane, {1, 1, 1}, false},
};

}  // namespace

TEST(RenderMeshes, every_shape_at_every_step_fills_the_unit_cube_with_outward_triangles) {
  for (const ShapeCase& c : kShapes) {
    for (int step = 0; step < render::kDetailSteps; ++step) {
      SCOPED_TRACE("shape " + std::to_string(static_cast<int>(c.shape)) + " step " + std::to_string(step));
      const render::MeshData mesh = render::buildMesh(c.shape, step);
      ASSERT_FALSE(mesh.indices.empty());
      ASSERT_EQ(mesh.indices.size() % 3, 0u);
      // Bounds and winding are checked on placed vertices, since the raw ones do not yet include
      // the rounding.
      const glm::vec3 rounding = render::roundingFor(c.shape, c.scale, 0.2f);
      glm::vec3 lo(1e9f), hi(-1e9f);
      for (const auto& v : mesh.vertices) {
        const glm::vec3 p = render::placeVertex(v, rounding);
        lo = glm::min(lo, p);
        hi = glm::max(hi, p);
        EXPECT_NEAR(glm::length(v.normal), 1.0f, 1e-4f);
      }
      // The plane has no thickness, so both of its y bounds are 0 instead of half a unit.
      const float flat = c.shape == Shape::Plane ? 0.0f : 0.5f;
      EXPECT_NEAR(lo.x, -0.5f, 1e-3f);
      EXPECT_NEAR(hi.x, 0.5f, 1e-3f);
      EXPECT_NEAR(lo.y, -flat, 1e-3f);
      EXPECT_NEAR(hi.y, flat, 1e-3f);
      EXPECT_NEAR(lo.z, -0.5f, 1e-3f);
      EXPECT_NEAR(hi.z, 0.5f, 1e-3f);

      // Counter-clockwise seen from outside: the face normal agrees with the vertex normals.
      int inward = 0;
      for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
        ASSERT_LT(mesh.indices[i + 2], mesh.vertices.size());
        const auto& a = mesh.vertices[mesh.indices[i]];
        const auto& b = mesh.vertices[mesh.indices[i + 1]];
        const auto& d = mesh.vertices[mesh.indices[i + 2]];
        const glm::vec3 pa = render::placeVertex(a, rounding), pb = render::placeVertex(b, rounding),
                        pd = render::placeVertex(d, rounding);
        const glm::vec3 n = glm::cross(pb - pa, pd - pa);
        if (glm::length(n) < 1e-9f) continue;  // a pole or a stretched seam collapsed to a line
        if (glm::dot(n, a.normal + b.normal + d.normal) < 0.0f) ++inward;
      }
      EXPECT_EQ(inward, 0);
    }
  }
}

TEST(RenderMeshes, coarser_steps_have_fewer_triangles_and_an_open_bottom_drops_only_what_faces_down) {
  // A triangle counts as facing down only when all three vertex normals lie within about 25
  // degrees of straight down (cosine 0.906). One vertex outside that cone keeps the triangle.
  const auto downward = [](const render::MeshData& mesh, std::size_t i) {
    for (int k = 0; k < 3; ++k) {
      if (mesh.vertices[mesh.indices[i + k]].normal.y >= -0.906f) return false;
    }
    return true;
  };
  for (const ShapeCase& c : kShapes) {
    std::size_t finer = 1u << 30;
    // Runs from the finest step to the coarsest, so finer holds the index count of the step just
    // before.
    for (int step = render::kDetailSteps - 1; step >= 0; --step) {
      SCOPED_TRACE("shape " + std::to_string(static_cast<int>(c.shape)) + " step " + std::to_string(step));
      const render::MeshData closed = render::buildMesh(c.shape, step);
      const render::MeshData open = render::buildMesh(c.shape, step, true);
      const bool curved = c.shape != Shape::Box && c.shape != Shape::Plane;
      // These curved shapes must really lose triangles at each coarser step. The rounded box, like
      // the flat shapes, may keep its count and only has to satisfy the weaker check below.
      if (curved && step + 1 < render::kDetailSteps && c.shape != Shape::RoundedBox) {
        EXPECT_LT(closed.indices.size(), finer);
      }
      EXPECT_LE(closed.indices.size(), finer);
      finer = closed.indices.size();
      std::size_t kept = 0;
      // Counts indices, three for each triangle that stays, to compare directly with the size of
      // the open mesh's index list.
      for (std::size_t i = 0; i < closed.indices.size(); i += 3) kept += downward(closed, i) ? 0 : 3;
      EXPECT_EQ(open.indices.size(), kept);
      for (std::size_t i = 0; i < open.indices.size(); i += 3) EXPECT_FALSE(downward(open, i));
      // These two have a flat bottom, so something must be dropped; without this check an open
      // flag with no effect could pass for them if downward matched nothing.
      if (c.shape == Shape::Cylinder || c.shape == Shape::Box) {
        EXPECT_LT(open.indices.size(), closed.indices.size());
      }
    }
  }
}

TEST(RenderMeshes, the_step_for_a_curve_keeps_its_facets_within_a_pixel_of_it) {
  EXPECT_EQ(render::detailFor(0.0f), 0);
  EXPECT_EQ(render::detailFor(1e6f), render::kDetailSteps - 1);
  int last = 0;
  // Radii grow by a tenth each time, so small and large curves are sampled evenly in proportion.
  for (float radius = 0.5f; radius < 400.0f; radius *= 1.1f) {
    const int step = render::detailFor(radius);
    EXPECT_GE(step, last) << radius;
    last = step;
    const float n = static_cast<float>(render::kCircleSegments[step]);
    if (step + 1 < render::kDetailSteps) {
      // This is the gap between the middle of a facet and its arc. A radius of 100 strays about
      // 1.9 with 16 segments and about 0.5 with 32. The last step is exempt because nothing finer
      // exists to switch to.
      EXPECT_LE(radius * (1.0f - std::cos(3.14159265f / n)), 1.0f) << radius;
    }
    // A coarser step would stray by more.
    if (step > 0) {
      const float coarser = static_cast<float>(render::kCircleSegments[step - 1]);
      EXPECT_GT(radius * (1.0f - std::cos(3.14159265f / coarser)), 1.0f) << radius;
    }
  }
}

TEST(RenderMeshes, rounded_corners_stay_round_in_world_units_under_any_scale) {
  const glm::vec3 scale(4.0f, 1.0f, 0.5f);
  const float roundness = 0.4f;  // of the smallest side: a radius of 0.2 world units
  // The smallest side is 0.5, so the radius is 0.4 * 0.5 = 0.2. In unit-cube terms that is a
  // different share of each axis: 0.05, 0.2 and 0.4.
  const glm::vec3 rounding = render::roundingFor(Shape::RoundedBox, scale, roundness);
  const render::MeshData mesh = render::buildMesh(Shape::RoundedBox);
  for (const auto& v : mesh.vertices) {
    // Every vertex is the radius away (in world units) from its inner corner point.
    const glm::vec3 world = render::placeVertex(v, rounding) * scale;
    // On x the inner corner sits at (0.5 - 0.05) * 4 = 1.8, which is the radius short of the half
    // side of 2.
    const glm::vec3 inner = v.corner * (0.5f - rounding) * scale;
    ASSERT_NEAR(glm::length(world - inner), 0.2f, 1e-4f);
  }
}

TEST(RenderMeshes, capsule_ends_are_half_spheres_of_the_thinner_side) {
  const glm::vec3 scale(0.2f, 1.0f, 0.3f);
  // Roundness is passed as 0 because a capsule's rounding comes from its sides: the thinner one,
  // 0.2, gives a radius of 0.1.
  const glm::vec3 rounding = render::roundingFor(Shape::Capsule, scale, 0.0f);
  const render::MeshData mesh = render::buildMesh(Shape::Capsule);
  float top = -1.0f;
  for (const auto& v : mesh.vertices) {
    const glm::vec3 world = render::placeVertex(v, rounding) * scale;
    top = std::max(top, world.y);
    // Keeps the upper vertices whose normal has no z part, where the outline in the x-y plane can
    // be compared with a true circle.
    if (v.normal.y > 0.0f && std::abs(v.normal.z) < 1e-6f) {
      // In the x-y plane the cap is a circle of radius 0.1 around (0, 0.4).
      EXPECT_NEAR(glm::length(glm::vec2(world.x, world.y - 0.4f)), 0.1f, 1e-4f);
    }
  }
  // The cap centre at 0.4 plus the radius of 0.1 reaches the top of the unit-high capsule.
  EXPECT_NEAR(top, 0.5f, 1e-4f);
}

TEST(RenderMeshes, only_rounded_shapes_get_a_rounding) {
  for (const ShapeCase& c : kShapes) {
    const glm::vec3 r = render::roundingFor(c.shape, c.scale, 0.3f);
    const bool rounded = c.shape == Shape::RoundedBox || c.shape == Shape::Capsule;
    EXPECT_EQ(glm::length(r) > 0.0f, rounded) << static_cast<int>(c.shape);
  }
  // A flat (zero) axis does not blow up the rounding.
  const glm::vec3 flat = render::roundingFor(Shape::RoundedBox, {1.0f, 0.0f, 1.0f}, 0.3f);
  // Turning a radius into a share of a zero side would divide by zero, and one infinite or NaN
  // value would spoil each vertex placed with it.
  EXPECT_TRUE(std::isfinite(flat.x) && std::isfinite(flat.y) && std::isfinite(flat.z));
}

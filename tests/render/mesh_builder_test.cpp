/*
 * Builds solids with MeshBuilder and checks the triangles it hands back. A table pairs each shape
 * with its expected bounds, and the table runs through a closedness and winding check, a size
 * check and a triangle count check at several detail levels. The remaining tests build small
 * meshes by hand to pin down normals, paint, mirroring and ground occlusion. Each builder follows
 * the same order: paint and transform are set before the part they apply to, and take comes last
 * to yield the mesh.
 */
#include "render/mesh_builder.h"

#include <gtest/gtest.h>

#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <map>

namespace {

using render::MeshBuilder;
using render::MeshData;

// Closed parts: every edge is shared by exactly two triangles that run it in opposite
// directions, and each face's winding agrees with its vertices' normals.
void expectClosedAndOutward(const MeshData& mesh) {
  ASSERT_FALSE(mesh.indices.empty());
  ASSERT_EQ(mesh.indices.size() % 3, 0u);
  // glm vectors have no less-than operator, so the map needs its own ordering, here by all six
  // coordinates of the directed edge.
  std::map<std::pair<glm::ivec3, glm::ivec3>, int, std::function<bool(const std::pair<glm::ivec3, glm::ivec3>&,
                                                                      const std::pair<glm::ivec3, glm::ivec3>&)>>
      edges([](const auto& a, const auto& b) {
        const auto key = [](const auto& e) {
          return std::make_tuple(e.first.x, e.first.y, e.first.z, e.second.x, e.second.y, e.second.z);
        };
        return key(a) < key(b);
      });
  // Corners are split into several vertices where normals differ, so edges are matched by position
  // and not by index. Rounding to thousandths makes copies of one corner equal despite float
  // noise: 0.50001 and 0.5 both become 500.
  const auto q = [](glm::vec3 p) { return glm::ivec3(glm::round(p * 1000.0f)); };
  int inward = 0;
  for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
    const auto& a = mesh.vertices[mesh.indices[i]];
    const auto& b = mesh.vertices[mesh.indices[i + 1]];
    const auto& c = mesh.vertices[mesh.indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    // The cross product follows the winding, so a negative dot product with the summed vertex
    // normals means the triangle is wound against them.
    if (glm::dot(n, a.normal + b.normal + c.normal) < 0.0f) ++inward;
    for (auto [p, r] : {std::pair{&a, &b}, std::pair{&b, &c}, std::pair{&c, &a}}) ++edges[{q(p->position), q(r->position)}];
    EXPECT_NEAR(glm::length(a.normal), 1.0f, 1e-3f);
  }
  EXPECT_EQ(inward, 0);
  int open = 0;
  for (const auto& [edge, n] : edges) {
    const auto back = edges.find({edge.second, edge.first});
    // The counts must match as well, so an edge run twice one way needs two runs back. A hole
    // leaves an edge with no partner.
    if (back == edges.end() || back->second != n) ++open;
  }
  EXPECT_EQ(open, 0) << "edges without a matching reverse edge";
}

// One row of the shape table: how to build the part, and the corners of the box it should fill
// when its curves are ideal.
struct ShapeCase {
  const char* name;
  std::function<void(MeshBuilder&)> build;
  glm::vec3 lo, hi;
};

// Points are radius and height, from the foot upwards. The widest radius, 0.35, and the top, 0.8,
// give the bounds of the lathe row, and the last point lies on the axis.
const glm::vec2 kProfile[] = {{0.3f, 0.0f}, {0.35f, 0.5f}, {0.0f, 0.8f}};
const glm::vec2 kWing[] = {{0.0f, 0.0f}, {2.0f, -0.8f}, {2.0f, -1.1f}, {0.0f, -0.9f}};
const glm::vec2 kNotch[] = {{0, 0}, {1, 0}, {1, 1}, {0.5f, 0.4f}, {0, 1}};  // concave

const ShapeCase kCases[] = {
    {"box", [](MeshBuilder& b) { b.box({1, 2, 3}); }, {-0.5f, -1, -1.5f}, {0.5f, 1, 1.5f}},
    {"roundedBox", [](MeshBuilder& b) { b.roundedBox({2, 1, 1}, 0.2f, 4); }, {-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}},
    {"chamfered box", [](MeshBuilder& b) { b.roundedBox({2, 1, 1}, 0.2f, 1); }, {-1, -0.5f, -0.5f}, {1, 0.5f, 0.5f}},
    {"lathe", [](MeshBuilder& b) { b.lathe(kProfile, 8); }, {-0.35f, 0, -0.35f}, {0.35f, 0.8f, 0.35f}},
    {"capsule", [](MeshBuilder& b) { b.capsule(0.25f, 2.0f, 8); }, {-0.25f, -1, -0.25f}, {0.25f, 1, 0.25f}},
    {"sphere", [](MeshBuilder& b) { b.sphere(0.5f, 8); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"cylinder", [](MeshBuilder& b) { b.cylinder(0.5f, 1.0f, 6); }, {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
    {"bevelled extrusion", [](MeshBuilder& b) { b.extrude(kWing, 0.2f, 0.05f); }, {0, -1.1f, -0.1f}, {2, 0, 0.1f}},
    {"concave extrusion", [](MeshBuilder& b) { b.extrude(kNotch, 0.1f, 0.0f); }, {0, 0, -0.05f}, {1, 1, 0.05f}},
};

}  // namespace

TEST(MeshBuilder, every_shape_is_closed_outward_and_the_size_asked_for) {
  for (const ShapeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (int detail : {0, 1, 2}) {
      SCOPED_TRACE(detail);
      // The detail level is fixed at construction, so each level gets a fresh builder.
      MeshBuilder b(detail);
      c.build(b);
      const MeshData mesh = b.take();
      expectClosedAndOutward(mesh);
      glm::vec3 lo(1e9f), hi(-1e9f);
      for (const auto& v : mesh.vertices) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
      }
      // Coarse polygons of round shapes sit inside their circle.
      const float slack = detail == 0 ? 0.08f : 0.2f;
      // The slack applies inwards only; a shape may never stick out by more than 0.001. For the
      // cylinder, 1 wide, the low x at detail 0 may lie from -0.501 to about -0.42, and at the
      // coarser levels up to about -0.3.
      for (int axis = 0; axis < 3; ++axis) {
        EXPECT_LE(lo[axis], c.lo[axis] + slack * std::abs(c.hi[axis] - c.lo[axis]) + 1e-4f);
        EXPECT_GE(lo[axis], c.lo[axis] - 1e-3f);
        EXPECT_LE(hi[axis], c.hi[axis] + 1e-3f);
        EXPECT_GE(hi[axis], c.hi[axis] - slack * std::abs(c.hi[axis] - c.lo[axis]) - 1e-4f);
      }
    }
  }
}

TEST(MeshBuilder, higher_detail_levels_have_fewer_triangles_down_to_a_floor) {
  for (const ShapeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts at the largest value so that the first level, which has nothing finer to compare
    // with, passes.
    std::size_t last = SIZE_MAX;
    for (int detail : {0, 1, 2, 6}) {
      MeshBuilder b(detail);
      c.build(b);
      const std::size_t n = b.take().indices.size() / 3;
      EXPECT_LE(n, last);
      // Four triangles, a tetrahedron, are the fewest that can close a solid, so even detail 6
      // must not go below that.
      EXPECT_GE(n, 4u);
      last = n;
    }
  }
  EXPECT_EQ(render::detailSegments(16, 0, 3), 16);
  // The expected values fit halving once per level: 16 becomes 4 after two levels, while five
  // levels would leave less than one, so the minimum of 3 takes over.
  EXPECT_EQ(render::detailSegments(16, 2, 3), 4);
  EXPECT_EQ(render::detailSegments(16, 5, 3), 3);
}

TEST(MeshBuilder, flat_parts_have_face_normals_and_smooth_parts_share_them_within_the_crease) {
  MeshBuilder flat;
  // The last paint field set to false asks for flat shading; the second builder keeps its default
  // paint, which smooths.
  flat.setPaint({{1, 1, 1}, 0.0f, false});
  flat.cylinder(0.5f, 1.0f, 8);
  MeshBuilder smooth;
  smooth.cylinder(0.5f, 1.0f, 8);
  const MeshData f = flat.take(), s = smooth.take();
  // Flat: a side vertex's normal is its face's, so no side normal points at a ring vertex.
  for (const auto& v : f.vertices) {
    // Cap vertices have vertical normals and are left out, as the comparison is about the sides.
    if (std::abs(v.normal.y) > 0.5f) continue;
    const glm::vec2 radial = glm::normalize(glm::vec2(v.position.x, v.position.z));
    // With 8 sides a face normal lies 22.5 degrees from the direction of its corners, a dot
    // product of about 0.92.
    EXPECT_LT(glm::dot(radial, glm::vec2(v.normal.x, v.normal.z)), 0.99f);
  }
  // Smooth: side normals point straight out; the caps keep theirs (a 90-degree edge).
  int radialSides = 0, caps = 0;
  for (const auto& v : s.vertices) {
    if (std::abs(v.normal.y) > 0.999f) {
      ++caps;
      continue;
    }
    const glm::vec2 radial = glm::normalize(glm::vec2(v.position.x, v.position.z));
    EXPECT_GT(glm::dot(radial, glm::vec2(v.normal.x, v.normal.z)), 0.999f);
    ++radialSides;
  }
  // Eight corners on each of two rings, shared by neighbouring sides, make 16. Split normals would
  // give more.
  EXPECT_EQ(radialSides, 16);
  EXPECT_GT(caps, 0);
  EXPECT_LT(s.vertices.size(), f.vertices.size());
}

TEST(MeshBuilder, paint_transforms_and_mirrors_are_applied_per_part) {
  MeshBuilder b;
  b.setPaint({{1.0f, 0.0f, 0.0f}, 0.0f, false});
  b.box({1, 1, 1});
  b.setPaint({{1.0f, 1.0f, 1.0f}, 1.0f, false});
  // A mirrored, moved box: still outward, at x = -2.
  b.setTransform(glm::scale(glm::mat4(1.0f), glm::vec3(-1, 1, 1)) * glm::translate(glm::mat4(1.0f), {2, 0, 0}));
  // The translation acts first: the box spans x 1.5 to 2.5, and the mirror turns that into -2.5 to
  // -1.5. Mirroring alone reverses the winding, so the closed and outward check below depends on
  // the builder making up for it.
  b.box({1, 1, 1});
  const MeshData mesh = b.take();
  expectClosedAndOutward(mesh);
  int red = 0, tinted = 0;
  for (const auto& v : mesh.vertices) {
    // Alpha carries the tint amount, so paint with tint 0 gives alpha 0 and tint 1 gives 255.
    if (v.color == glm::u8vec4(255, 0, 0, 0)) {
      ++red;
      EXPECT_LE(std::abs(v.position.x), 0.5f + 1e-4f);
    } else {
      EXPECT_EQ(v.color, glm::u8vec4(255, 255, 255, 255));
      EXPECT_NEAR(v.position.x, -2.0f, 0.5f + 1e-4f);
      ++tinted;
    }
  }
  // Six faces with four corners each, not shared because the face normals differ.
  EXPECT_EQ(red, 24);
  EXPECT_EQ(tinted, 24);
}

TEST(MeshBuilder, ground_occlusion_darkens_the_foot_of_a_wall_not_its_top) {
  MeshBuilder b;
  // The box is 2 high and centred on its origin, so raising it by 1 puts its foot on y = 0.
  b.setTransform(glm::translate(glm::mat4(1.0f), {0, 1, 0}));
  b.box({1, 2, 1});
  b.bakeGroundOcclusion(0.5f, 0.6f);
  const MeshData mesh = b.take();
  for (const auto& v : mesh.vertices) {
    // Normals are tested before height because faces meet at the same positions: a corner of the
    // underside also has y = 0 but must meet the underside's limit, not that of the sides.
    if (v.normal.y > 0.5f) EXPECT_EQ(v.color.r, 255) << "top";
    else if (v.normal.y < -0.5f) EXPECT_LT(v.color.r, 200) << "underside";
    else if (v.position.y < 0.01f) EXPECT_LT(v.color.r, 140) << "foot of a side";
    else EXPECT_EQ(v.color.r, 255) << "top of a side";
    EXPECT_EQ(v.color.a, 0) << "occlusion never changes the tint";
  }
}

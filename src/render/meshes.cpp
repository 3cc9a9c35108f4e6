#include "render/meshes.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr float kPi = 3.14159265358979f;

// A point on the unit sphere; the poles come out exact so their triangles are cleanly degenerate.
glm::vec3 onSphere(float lat, float lon) {
  const float c = std::abs(lat) >= 0.5f * kPi - 1e-6f ? 0.0f : std::cos(lat);
  return {c * std::sin(lon), std::sin(lat), c * std::cos(lon)};
}

struct Builder {
  MeshData mesh;
  std::uint16_t add(const MeshVertex& v) {
    mesh.vertices.push_back(v);
    return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
  }
  void tri(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
    mesh.indices.insert(mesh.indices.end(), {a, b, c});
  }
  // a-b-c-d counter-clockwise seen from outside.
  void quad(std::uint16_t a, std::uint16_t b, std::uint16_t c, std::uint16_t d) {
    tri(a, b, c);
    tri(a, c, d);
  }
};

// Face axes so that u x v = n (counter-clockwise from outside), with the documented uv mapping.
struct Face {
  glm::vec3 n, u, v;
};
constexpr Face kFaces[6] = {
    {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},    // top: uv from (x, z); u along z keeps the winding
    {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},   // bottom
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},    // +x side
    {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   // -x side
    {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},    // +z side
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},   // -z side
};

glm::vec2 boxUv(glm::vec3 p, glm::vec3 n) {
  if (std::abs(n.y) > 0.5f) return {p.x + 0.5f, p.z + 0.5f};
  if (std::abs(n.x) > 0.5f) return {p.z + 0.5f, p.y + 0.5f};
  return {p.x + 0.5f, p.y + 0.5f};
}

MeshData box() {
  Builder b;
  for (const Face& f : kFaces) {
    std::uint16_t idx[4];
    const glm::vec2 corners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
      MeshVertex v;
      v.position = 0.5f * (f.n + corners[i].x * f.u + corners[i].y * f.v);
      v.normal = f.n;
      v.uv = boxUv(v.position, f.n);
      idx[i] = b.add(v);
    }
    b.quad(idx[0], idx[1], idx[2], idx[3]);
  }
  return b.mesh;
}

// Each face is a grid whose rows run over the two corner arcs; the middle row is doubled
// (same direction, opposite corners) so the flat part stretches between them.
MeshData roundedBox(int kArc) {  // segments per 90-degree arc
  std::vector<std::pair<float, float>> samples;  // (tangent parameter, corner side)
  for (int i = 0; i <= kArc; ++i) {
    const float angle = -0.25f * kPi * (1.0f - static_cast<float>(i) / kArc);
    samples.emplace_back(std::tan(angle), -1.0f);
  }
  for (int i = 0; i <= kArc; ++i) {
    const float angle = 0.25f * kPi * static_cast<float>(i) / kArc;
    samples.emplace_back(std::tan(angle), 1.0f);
  }
  const int n = static_cast<int>(samples.size());
  Builder b;
  for (const Face& f : kFaces) {
    const std::uint16_t base = static_cast<std::uint16_t>(b.mesh.vertices.size());
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        MeshVertex v;
        v.normal = glm::normalize(f.n + samples[i].first * f.u + samples[j].first * f.v);
        v.corner = f.n + samples[i].second * f.u + samples[j].second * f.v;
        v.face = f.n;
        b.add(v);
      }
    }
    for (int j = 0; j + 1 < n; ++j) {
      for (int i = 0; i + 1 < n; ++i) {
        const auto at = [&](int x, int y) { return static_cast<std::uint16_t>(base + y * n + x); };
        b.quad(at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1));
      }
    }
  }
  return b.mesh;
}

// Rings from the bottom pole to the top one; the equator is doubled so the band between the
// two hemispheres becomes the straight part.
MeshData capsule(int kSides, int kArc) {  // kArc: rings per hemisphere
  Builder b;
  std::vector<std::pair<float, float>> rings;  // (latitude, corner y)
  for (int i = 0; i <= kArc; ++i) rings.emplace_back(-0.5f * kPi + 0.5f * kPi * i / kArc, -1.0f);
  for (int i = 0; i <= kArc; ++i) rings.emplace_back(0.5f * kPi * i / kArc, 1.0f);
  const int ringCount = static_cast<int>(rings.size());
  for (int r = 0; r < ringCount; ++r) {
    const float lat = rings[r].first;
    for (int s = 0; s <= kSides; ++s) {
      const float lon = 2.0f * kPi * s / kSides;
      MeshVertex v;
      v.normal = onSphere(lat, lon);
      v.corner = {0.0f, rings[r].second, 0.0f};
      v.uv = {static_cast<float>(s) / kSides, static_cast<float>(r) / (ringCount - 1)};
      b.add(v);
    }
  }
  const int row = kSides + 1;
  for (int r = 0; r + 1 < ringCount; ++r) {
    for (int s = 0; s < kSides; ++s) {
      const auto at = [&](int rr, int ss) { return static_cast<std::uint16_t>(rr * row + ss); };
      b.quad(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
    }
  }
  return b.mesh;
}

MeshData sphere(int kSides, int kRings) {
  Builder b;
  for (int r = 0; r <= kRings; ++r) {
    const float lat = -0.5f * kPi + kPi * r / kRings;
    for (int s = 0; s <= kSides; ++s) {
      const float lon = 2.0f * kPi * s / kSides;
      MeshVertex v;
      v.normal = onSphere(lat, lon);
      v.position = 0.5f * v.normal;
      v.uv = {static_cast<float>(s) / kSides, static_cast<float>(r) / kRings};
      b.add(v);
    }
  }
  const int row = kSides + 1;
  for (int r = 0; r < kRings; ++r) {
    for (int s = 0; s < kSides; ++s) {
      const auto at = [&](int rr, int ss) { return static_cast<std::uint16_t>(rr * row + ss); };
      b.quad(at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
    }
  }
  return b.mesh;
}

// A disc at height y facing up (or down), as a fan.
void disc(Builder& b, float y, bool up, int sides) {
  MeshVertex c;
  c.position = {0.0f, y, 0.0f};
  c.normal = {0.0f, up ? 1.0f : -1.0f, 0.0f};
  c.uv = {0.5f, 0.5f};
  const std::uint16_t center = b.add(c);
  const std::uint16_t first = static_cast<std::uint16_t>(b.mesh.vertices.size());
  for (int s = 0; s <= sides; ++s) {
    const float lon = 2.0f * kPi * s / sides;
    MeshVertex v = c;
    v.position = {0.5f * std::sin(lon), y, 0.5f * std::cos(lon)};
    v.uv = {v.position.x + 0.5f, v.position.z + 0.5f};
    b.add(v);
  }
  for (int s = 0; s < sides; ++s) {
    const auto a = static_cast<std::uint16_t>(first + s);
    const auto n = static_cast<std::uint16_t>(first + s + 1);
    if (up) b.tri(center, a, n);
    else b.tri(center, n, a);
  }
}

// Side of a cylinder (top radius 0.5) or a cone (top radius 0).
MeshData lathe(float topRadius, int kSides) {
  Builder b;
  const float slope = 0.5f - topRadius;  // radius lost over the unit height
  for (int s = 0; s <= kSides; ++s) {
    const float lon = 2.0f * kPi * s / kSides;
    const glm::vec3 dir{std::sin(lon), 0.0f, std::cos(lon)};
    const glm::vec3 normal = glm::normalize(glm::vec3(dir.x, slope, dir.z));
    MeshVertex lo, hi;
    lo.position = 0.5f * dir + glm::vec3(0, -0.5f, 0);
    hi.position = topRadius * dir + glm::vec3(0, 0.5f, 0);
    lo.normal = hi.normal = normal;
    lo.uv = {static_cast<float>(s) / kSides, 0.0f};
    hi.uv = {static_cast<float>(s) / kSides, 1.0f};
    b.add(lo);
    b.add(hi);
  }
  for (int s = 0; s < kSides; ++s) {
    const auto at = [](int ss, int h) { return static_cast<std::uint16_t>(ss * 2 + h); };
    b.quad(at(s, 0), at(s + 1, 0), at(s + 1, 1), at(s, 1));
  }
  disc(b, -0.5f, false, kSides);
  if (topRadius > 0.0f) disc(b, 0.5f, true, kSides);
  return b.mesh;
}

MeshData plane() {
  Builder b;
  const glm::vec2 corners[4] = {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}};
  std::uint16_t idx[4];
  for (int i = 0; i < 4; ++i) {
    MeshVertex v;
    v.position = {corners[i].x, 0.0f, corners[i].y};
    v.normal = {0, 1, 0};
    v.uv = {corners[i].x + 0.5f, corners[i].y + 0.5f};
    idx[i] = b.add(v);
  }
  b.quad(idx[0], idx[1], idx[2], idx[3]);
  return b.mesh;
}

MeshData closedMesh(engine::Shape shape, int segments) {
  switch (shape) {
    case engine::Shape::Box: return box();
    // Each face holds a share of the arcs on both sides of it.
    case engine::Shape::RoundedBox: return roundedBox(std::max(1, (segments + 4) / 8));
    case engine::Shape::Cylinder: return lathe(0.5f, segments);
    case engine::Shape::Sphere: return sphere(segments, segments / 2);
    case engine::Shape::Capsule: return capsule(segments, std::max(2, segments / 4));
    case engine::Shape::Cone: return lathe(0.0f, segments);
    case engine::Shape::Plane: return plane();
  }
  return box();
}

// Drops the triangles whose corners all face down within 25 degrees, and the vertices no
// triangle uses any more.
MeshData withoutBottom(const MeshData& mesh) {
  constexpr float kDown = -0.906f;  // cos 25 degrees
  MeshData out;
  std::vector<int> remap(mesh.vertices.size(), -1);
  for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    const std::uint16_t* t = &mesh.indices[i];
    if (mesh.vertices[t[0]].normal.y < kDown && mesh.vertices[t[1]].normal.y < kDown &&
        mesh.vertices[t[2]].normal.y < kDown) {
      continue;
    }
    for (int k = 0; k < 3; ++k) {
      if (remap[t[k]] < 0) {
        remap[t[k]] = static_cast<int>(out.vertices.size());
        out.vertices.push_back(mesh.vertices[t[k]]);
      }
      out.indices.push_back(static_cast<std::uint16_t>(remap[t[k]]));
    }
  }
  return out;
}

}  // namespace

int detailFor(float radiusPixels) {
  constexpr float kError = 1.0f;
  for (int step = 0; step < kDetailSteps; ++step) {
    // A chord of a circle of radius r cut in n strays r (1 - cos(pi / n)) from it.
    const float error = radiusPixels * (1.0f - std::cos(kPi / static_cast<float>(kCircleSegments[step])));
    if (error <= kError) return step;
  }
  return kDetailSteps - 1;
}

MeshData buildMesh(engine::Shape shape, int step, bool openBottom) {
  const MeshData closed = closedMesh(shape, kCircleSegments[std::clamp(step, 0, kDetailSteps - 1)]);
  return openBottom ? withoutBottom(closed) : closed;
}

glm::vec3 placeVertex(const MeshVertex& v, glm::vec3 rounding) {
  return v.position + v.corner * (0.5f - rounding) + v.normal * rounding;
}

glm::vec3 roundingFor(engine::Shape shape, glm::vec3 scale, float roundness) {
  const glm::vec3 s = glm::max(glm::abs(scale), glm::vec3(1e-6f));
  if (shape == engine::Shape::RoundedBox) {
    // The radius is a share of the smallest side, the same in world units on every axis.
    const float r = std::clamp(roundness, 0.0f, 0.5f) * std::min({s.x, s.y, s.z});
    return glm::vec3(r) / s;
  }
  if (shape == engine::Shape::Capsule) {
    // Round ends of the thinner horizontal radius; the cross-section fills the cube.
    const float r = std::min(0.5f * std::min(s.x, s.z), 0.5f * s.y);
    return {0.5f, r / s.y, 0.5f};
  }
  return glm::vec3(0.0f);
}

}  // namespace render

/*
 * Turns each part into a plain triangle list in its own space and hands that to finishPart, which
 * works out normals, applies the current transform and paint, and appends three corners per
 * triangle to corners_. Transform and paint are read as a part is added, so they must be set
 * before the shape call. bakeGroundOcclusion darkens only the corners already there, so it belongs
 * after the last part and before take(), which merges equal corners into an indexed mesh and
 * empties the list. The rounding in keyOf decides which points count as the same, both for
 * smoothing and for merging.
 */
#include "render/mesh_builder.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_inverse.hpp>
#include <unordered_map>

namespace render {

namespace {

constexpr float kPi = 3.14159265358979f;
// Neighbouring faces closer than this share their normal on smooth parts: a lathe of six sides
// still reads round, a box's faces stay flat.
const float kCreaseCos = std::cos(65.0f * kPi / 180.0f);

// Shoelace sum: positive for a counter-clockwise outline, negative for a clockwise one. The unit
// square taken counter-clockwise sums to 2 and returns 1.
float signedArea(std::span<const glm::vec2> poly) {
  float a = 0.0f;
  for (std::size_t i = 0; i < poly.size(); ++i) {
    const glm::vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return 0.5f * a;
}

float cross2(glm::vec2 a, glm::vec2 b) { return a.x * b.y - a.y * b.x; }

// Ear clipping of a simple counter-clockwise polygon; indices into `poly`.
std::vector<int> triangulate(const std::vector<glm::vec2>& poly) {
  std::vector<int> left(poly.size());
  for (std::size_t i = 0; i < poly.size(); ++i) left[i] = static_cast<int>(i);
  std::vector<int> out;
  std::size_t guard = 0;
  while (left.size() > 3 && guard < poly.size() * poly.size()) {
    ++guard;
    bool clipped = false;
    for (std::size_t i = 0; i < left.size(); ++i) {
      // Adding the size before subtracting 1 keeps the unsigned index from wrapping below zero at
      // i = 0.
      const int ia = left[(i + left.size() - 1) % left.size()], ib = left[i], ic = left[(i + 1) % left.size()];
      const glm::vec2 a = poly[ia], b = poly[ib], c = poly[ic];
      if (cross2(b - a, c - b) <= 1e-9f) continue;  // reflex or flat: not an ear
      bool inside = false;
      for (int j : left) {
        if (j == ia || j == ib || j == ic) continue;
        const glm::vec2 p = poly[j];
        // The tests include zero, so a vertex lying exactly on the candidate's edge also blocks
        // the cut.
        if (cross2(b - a, p - a) >= 0 && cross2(c - b, p - b) >= 0 && cross2(a - c, p - c) >= 0) {
          inside = true;
          break;
        }
      }
      if (inside) continue;
      out.insert(out.end(), {ia, ib, ic});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not simple: fan the rest rather than loop
  }
  // Normally three indices remain and this adds the last triangle, making n - 2 in all for n
  // points.
  for (std::size_t i = 1; i + 1 < left.size(); ++i) out.insert(out.end(), {left[0], left[i], left[i + 1]});
  return out;
}

// The outline moved inwards by `d` (counter-clockwise: inwards is to the left of each edge).
std::vector<glm::vec2> inset(const std::vector<glm::vec2>& poly, float d) {
  std::vector<glm::vec2> out(poly.size());
  const std::size_t n = poly.size();
  for (std::size_t i = 0; i < n; ++i) {
    const glm::vec2 e0 = glm::normalize(poly[i] - poly[(i + n - 1) % n]);
    const glm::vec2 e1 = glm::normalize(poly[(i + 1) % n] - poly[i]);
    const glm::vec2 n0(-e0.y, e0.x), n1(-e1.y, e1.x);
    // Dividing n0 + n1 by 1 + dot puts the new corner at distance d from both edges. On a straight
    // run the dot is 1, so the shift is 2n / 2 = n; at a right angle it is 0 and the shift is n0 +
    // n1. The floor of 0.2 stops a spike from shooting far away.
    const float k = std::max(1.0f + glm::dot(n0, n1), 0.2f);  // sharp corners: a bounded miter
    out[i] = poly[i] + (n0 + n1) * (d / k);
  }
  return out;
}

// Only spreads the keys over buckets; a collision costs time, not correctness, because the maps
// still compare whole keys. The unsigned casts make the overflow well defined.
struct KeyHash {
  std::size_t operator()(const glm::ivec3& k) const {
    return static_cast<std::size_t>(k.x) * 73856093u ^ static_cast<std::size_t>(k.y) * 19349663u ^
           static_cast<std::size_t>(k.z) * 83492791u;
  }
};
// Positions to a tenth of a millimetre; whatever lies beyond an int's reach (or is no number at
// all) lands on the last key instead of overflowing the conversion.
glm::ivec3 keyOf(glm::vec3 p) {
  // This makes cells, not a distance test: 1.0 and 1.00004 both give 10000, while 1.00006 gives
  // 10001.
  glm::vec3 q = glm::round(p * 1e4f);
  for (int i = 0; i < 3; ++i) {
    // NaN goes to cell 0 on that axis. It needs its own test because clamp's comparisons would let
    // it through to the int conversion.
    if (std::isnan(q[i])) q[i] = 0.0f;
    q[i] = std::clamp(q[i], -2.0e9f, 2.0e9f);
  }
  return glm::ivec3(q);
}

}  // namespace

// Halves with integer division, then applies the floor: 12 at detail 2 goes 6, 3, and with a
// minimum of 5 returns 5. The minimum also wins over a smaller `full`.
int detailSegments(int full, int detail, int minimum) {
  int n = full;
  for (int i = 0; i < detail; ++i) n /= 2;
  return std::max(n, minimum);
}

void MeshBuilder::lathe(std::span<const glm::vec2> profile, int sides, int caps) {
  if (profile.size() < 2) return;
  // Five sides still read round with smooth normals; fewer only when asked for at full detail.
  const int n = detailSegments(sides, detail_, std::min(std::max(sides, 3), 5));
  std::vector<Tri> tris;
  const auto at = [&](glm::vec2 rp, int s) {
    // Taking s modulo n gives the last column exactly the angle of the first, so the seam closes
    // on identical points.
    const float a = 2.0f * kPi * static_cast<float>(s % n) / static_cast<float>(n);
    return glm::vec3(rp.x * std::sin(a), rp.y, rp.x * std::cos(a));
  };
  for (std::size_t r = 0; r + 1 < profile.size(); ++r) {
    for (int s = 0; s < n; ++s) {
      const glm::vec3 a = at(profile[r], s), b = at(profile[r], s + 1);
      const glm::vec3 c = at(profile[r + 1], s + 1), d = at(profile[r + 1], s);
      // A ring of zero radius is a single point, so the triangle with two corners on it would have
      // no area. Cone tips and poles therefore get one triangle per side instead of two.
      if (profile[r].x > 1e-6f) tris.push_back({{a, b, c}});
      if (profile[r + 1].x > 1e-6f) tris.push_back({{a, c, d}});
    }
  }
  for (const bool top : {false, true}) {
    const glm::vec2 end = top ? profile.back() : profile.front();
    if (end.x <= 1e-6f || !(caps & (top ? kTopCap : kBottomCap))) continue;
    const glm::vec3 centre(0.0f, end.y, 0.0f);
    for (int s = 0; s < n; ++s) {
      // The two fans run in opposite directions so that the top cap faces +y and the bottom one
      // -y.
      if (top) tris.push_back({{centre, at(end, s), at(end, s + 1)}});
      else tris.push_back({{centre, at(end, s + 1), at(end, s)}});
    }
  }
  finishPart(tris);
}

void MeshBuilder::extrude(std::span<const glm::vec2> outline, float depth, float bevel) {
  if (outline.size() < 3) return;
  std::vector<glm::vec2> outer(outline.begin(), outline.end());
  // Both inset() and triangulate() rely on counter-clockwise order: a clockwise outline would grow
  // instead of shrink, and its convex corners would be rejected as ears.
  if (signedArea(outer) < 0.0f) std::reverse(outer.begin(), outer.end());
  const float half = 0.5f * std::max(depth, 0.0f);
  // At most half the depth, so the front and back chamfers can meet but not cross. Depth 0.2 with
  // bevel 0.3 gives 0.1: both outer rings land on z = 0 and finishPart drops the empty wall
  // between them.
  bevel = std::clamp(bevel, 0.0f, half);
  const std::vector<glm::vec2> face = bevel > 0.0f ? inset(outer, bevel) : outer;
  const std::size_t n = outer.size();
  std::vector<Tri> tris;
  if (half <= 0.0f) {
    const std::vector<int> cap = triangulate(outer);
    for (std::size_t k = 0; k + 2 < cap.size(); k += 3) {
      tris.push_back({{glm::vec3(outer[cap[k]], 0.0f), glm::vec3(outer[cap[k + 1]], 0.0f), glm::vec3(outer[cap[k + 2]], 0.0f)}});
    }
    finishPart(tris);
    return;
  }
  // Rings from the front face round to the back: (outline, z).
  struct Ring {
    const std::vector<glm::vec2>* poly;
    float z;
  };
  // Depth 0.2 with bevel 0.05 gives rings at z = 0.1, 0.05, -0.05 and -0.1, hence three bands;
  // without a bevel there are two rings and one band. The rings point into `face` and `outer`,
  // which must stay unchanged while they are in use.
  std::vector<Ring> rings;
  if (bevel > 0.0f) rings.push_back({&face, half});
  rings.push_back({&outer, half - bevel});
  rings.push_back({&outer, -half + bevel});
  if (bevel > 0.0f) rings.push_back({&face, -half});
  for (std::size_t r = 0; r + 1 < rings.size(); ++r) {
    for (std::size_t i = 0; i < n; ++i) {
      const std::size_t j = (i + 1) % n;
      const glm::vec3 a((*rings[r].poly)[i], rings[r].z), b((*rings[r].poly)[j], rings[r].z);
      const glm::vec3 c((*rings[r + 1].poly)[j], rings[r + 1].z), d((*rings[r + 1].poly)[i], rings[r + 1].z);
      tris.push_back({{a, c, b}});
      tris.push_back({{a, d, c}});
    }
  }
  // One triangulation serves both ends; the back swaps its last two corners to face -z.
  const std::vector<int> cap = triangulate(face);
  for (std::size_t k = 0; k + 2 < cap.size(); k += 3) {
    const glm::vec2 a = face[cap[k]], b = face[cap[k + 1]], c = face[cap[k + 2]];
    tris.push_back({{glm::vec3(a, half), glm::vec3(b, half), glm::vec3(c, half)}});
    tris.push_back({{glm::vec3(a, -half), glm::vec3(c, -half), glm::vec3(b, -half)}});
  }
  finishPart(tris);
}

void MeshBuilder::box(glm::vec3 size) { roundedBox(size, 0.0f, 0); }

void MeshBuilder::roundedBox(glm::vec3 size, float radius, int arc) {
  const glm::vec3 half = 0.5f * glm::abs(size);
  // Capping at half the smallest side keeps `inner` from going negative, which would cross the
  // corner centres over.
  radius = std::clamp(radius, 0.0f, std::min({half.x, half.y, half.z}));
  if (radius > 0.0f && detailSegments(arc, detail_, 1) == 1) {
    chamferedBox(half, radius);
    return;
  }
  // Each face is a grid over the two half-arcs at its edges (the other half lies on the
  // neighbouring face) and the flat part between them.
  const int k = radius > 0.0f ? std::max(1, detailSegments(arc, detail_, 1) / 2) : 0;
  std::vector<std::pair<float, float>> samples;  // (tangent, side)
  // Tangents of equal angle steps, from -45 degrees to 0 and then 0 to 45. With k = 1 the samples
  // are (-1, -1), (0, -1), (0, 1), (1, 1): the middle two share a direction but belong to opposite
  // corners, so the flat part spans the gap between them.
  for (int i = 0; i <= k; ++i) samples.emplace_back(std::tan(-0.25f * kPi * (1.0f - static_cast<float>(i) / std::max(k, 1))), -1.0f);
  for (int i = 0; i <= k; ++i) samples.emplace_back(std::tan(0.25f * kPi * static_cast<float>(i) / std::max(k, 1)), 1.0f);
  // Without a radius the direction is multiplied by zero, so one sample per side is enough and a
  // face becomes two triangles.
  if (k == 0) samples = {{0.0f, -1.0f}, {0.0f, 1.0f}};
  const glm::vec3 inner = half - glm::vec3(radius);
  struct Face {
    glm::vec3 n, u, v;
  };
  // In each row u x v = n, which is what winds the grid triangles outwards; keep that when
  // changing an axis.
  static constexpr Face kFaces[6] = {{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                                     {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                                     {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
  const int m = static_cast<int>(samples.size());
  std::vector<Tri> tris;
  std::vector<glm::vec3> grid(static_cast<std::size_t>(m * m));
  for (const Face& f : kFaces) {
    for (int j = 0; j < m; ++j) {
      for (int i = 0; i < m; ++i) {
        const glm::vec3 dir = glm::normalize(f.n + samples[i].first * f.u + samples[j].first * f.v);
        const glm::vec3 corner = f.n + samples[i].second * f.u + samples[j].second * f.v;
        // The first term is the centre of the corner's sphere, the second steps out to its
        // surface.
        grid[static_cast<std::size_t>(j * m + i)] = corner * inner + dir * radius;
      }
    }
    for (int j = 0; j + 1 < m; ++j) {
      for (int i = 0; i + 1 < m; ++i) {
        const auto g = [&](int x, int y) { return grid[static_cast<std::size_t>(y * m + x)]; };
        const glm::vec3 a = g(i, j), b = g(i + 1, j), c = g(i + 1, j + 1), d = g(i, j + 1);
        tris.push_back({{a, b, c}});
        tris.push_back({{a, c, d}});
      }
    }
  }
  finishPart(tris);
}

// One segment per quarter: the flat faces, a bevel strip along each edge and a triangle at
// each corner (44 triangles), wound outwards from the box's centre.
void MeshBuilder::chamferedBox(glm::vec3 half, float r) {
  const glm::vec3 inner = half - glm::vec3(r);
  // The corner of face `axis` nearest the box corner of signs `k`.
  const auto facePoint = [&](int axis, glm::vec3 k) {
    // The point lies on the face's own plane and stops r short on the other two axes: half (1, 1,
    // 1), r 0.2 and axis 0 give (1, 0.8, 0.8) for positive signs.
    glm::vec3 p = k * inner;
    p[axis] = k[axis] * half[axis];
    return p;
  };
  std::vector<Tri> tris;
  const auto add = [&](glm::vec3 a, glm::vec3 b, glm::vec3 c) {
    // The box is convex around the origin, so a + b + c points outwards and a negative dot means
    // the triangle faces in. Callers can thus pass corners in either order.
    if (glm::dot(glm::cross(b - a, c - a), a + b + c) < 0.0f) std::swap(b, c);
    tris.push_back({{a, b, c}});
  };
  const float signs[2] = {-1.0f, 1.0f};
  for (int axis = 0; axis < 3; ++axis) {
    const int p = (axis + 1) % 3, q = (axis + 2) % 3;
    for (float s1 : signs) {
      for (float s2 : signs) {
        // Face `axis`, side s1: its rectangle (once per side).
        if (s2 > 0.0f) {
          glm::vec3 k[4];
          const float kp[4] = {-1, 1, 1, -1}, kq[4] = {-1, -1, 1, 1};
          for (int i = 0; i < 4; ++i) {
            k[i][axis] = s1;
            k[i][p] = kp[i];
            k[i][q] = kq[i];
          }
          add(facePoint(axis, k[0]), facePoint(axis, k[1]), facePoint(axis, k[2]));
          add(facePoint(axis, k[0]), facePoint(axis, k[2]), facePoint(axis, k[3]));
        }
        // The edge along `axis` between faces p (side s1) and q (side s2).
        glm::vec3 lo(0.0f), hi(0.0f);
        lo[axis] = -1.0f;
        hi[axis] = 1.0f;
        lo[p] = hi[p] = s1;
        lo[q] = hi[q] = s2;
        add(facePoint(p, lo), facePoint(p, hi), facePoint(q, hi));
        add(facePoint(p, lo), facePoint(q, hi), facePoint(q, lo));
      }
    }
  }
  for (float sx : signs) {
    for (float sy : signs) {
      for (float sz : signs) {
        const glm::vec3 k(sx, sy, sz);
        add(facePoint(0, k), facePoint(1, k), facePoint(2, k));
      }
    }
  }
  finishPart(tris);
}

void MeshBuilder::capsule(float radius, float height, int sides) {
  const float r = std::max(radius, 0.0f);
  // Half the length of the straight wall: radius 0.5 and height 3 give 1. A height below the
  // diameter gives 0, and the result is a full sphere, taller than asked.
  const float straight = std::max(height - 2.0f * r, 0.0f) * 0.5f;
  const int rings = detailSegments(std::max(sides / 4, 1), detail_, 1) + 1;
  std::vector<glm::vec2> profile;
  for (int i = 0; i <= rings; ++i) {
    const float a = -0.5f * kPi + 0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.emplace_back(r * std::cos(a), -straight + r * std::sin(a));
  }
  // The equator is emitted a second time, at +straight; lathe() joins the two copies into the
  // straight wall.
  for (int i = 0; i <= rings; ++i) {
    const float a = 0.5f * kPi * static_cast<float>(i) / static_cast<float>(rings);
    profile.emplace_back(r * std::cos(a), straight + r * std::sin(a));
  }
  // The cosine leaves a tiny remainder at the poles that grows with the radius. An exact zero
  // makes lathe() treat them as points, with neither slivers nor caps.
  profile.front().x = 0.0f;
  profile.back().x = 0.0f;
  lathe(profile, sides);
}

void MeshBuilder::sphere(float radius, int sides) { capsule(radius, 2.0f * radius, sides); }

void MeshBuilder::cylinder(float radius, float height, int sides, int caps) {
  const glm::vec2 profile[2] = {{radius, -0.5f * height}, {radius, 0.5f * height}};
  lathe(profile, sides, caps);
}

void MeshBuilder::finishPart(const std::vector<Tri>& tris) {
  // Keeps normals perpendicular under uneven scale: stretching x by 2 turns normal (1, 1, 0) into
  // (0.5, 1, 0), still square to the tangent (1, -1, 0), now (2, -1, 0).
  const glm::mat3 normalMatrix = glm::inverseTranspose(glm::mat3(transform_));
  // A transform that mirrors turns the triangles inside out: flip them back.
  const bool mirrored = glm::determinant(glm::mat3(transform_)) < 0.0f;
  std::vector<glm::vec3> faceNormals(tris.size());
  // Holds this part's triangles only, so normals are not blended between parts that touch.
  std::unordered_map<glm::ivec3, std::vector<std::size_t>, KeyHash> byCorner;
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const glm::vec3 n = glm::cross(tris[t].p[1] - tris[t].p[0], tris[t].p[2] - tris[t].p[0]);
    faceNormals[t] = n;  // area-weighted
    if (paint_.smooth) {
      for (const glm::vec3& p : tris[t].p) byCorner[keyOf(p)].push_back(t);
    }
  }
  // The tint travels in the alpha channel: 0.25 is stored as 64.
  const glm::u8vec4 color(glm::round(glm::clamp(glm::vec4(paint_.color, paint_.tint), 0.0f, 1.0f) * 255.0f));
  for (std::size_t t = 0; t < tris.size(); ++t) {
    const float area = glm::length(faceNormals[t]);
    if (area < 1e-10f) continue;  // a pole's sliver
    const glm::vec3 own = faceNormals[t] / area;
    for (int c = 0; c < 3; ++c) {
      glm::vec3 n = own;
      if (paint_.smooth) {
        // Each face weighted by its angle at this corner, so how a quad was split does not
        // lean the normal.
        n = glm::vec3(0.0f);
        const glm::ivec3 key = keyOf(tris[t].p[c]);
        for (std::size_t o : byCorner[key]) {
          const float len = glm::length(faceNormals[o]);
          // Compared with this triangle's own normal, before the transform. Six-sided lathe walls
          // meet at 60 degrees (cosine 0.5, above 0.42) and blend; box faces at 90 degrees (cosine
          // 0) do not.
          if (len <= 1e-10f || glm::dot(faceNormals[o] / len, own) < kCreaseCos) continue;
          for (int k = 0; k < 3; ++k) {
            if (keyOf(tris[o].p[k]) != key) continue;
            const glm::vec3 e1 = tris[o].p[(k + 1) % 3] - tris[o].p[k], e2 = tris[o].p[(k + 2) % 3] - tris[o].p[k];
            // Rounding can push the dot of two unit vectors just past 1, where acos returns NaN,
            // hence the clamp.
            const float angle = std::acos(std::clamp(glm::dot(glm::normalize(e1), glm::normalize(e2)), -1.0f, 1.0f));
            n += faceNormals[o] / len * angle;
            break;
          }
        }
        n = glm::length(n) > 1e-10f ? glm::normalize(n) : own;
      }
      MeshVertex v;
      v.position = glm::vec3(transform_ * glm::vec4(tris[t].p[c], 1.0f));
      v.normal = glm::normalize(normalMatrix * n);
      v.color = color;
      corners_.push_back(v);
    }
    // A transform that flattens the part (a zero scale) or an outline that doubles back leaves
    // no direction to light: such a triangle is dropped rather than drawn with NaN in it.
    bool finite = true;
    for (std::size_t k = corners_.size() - 3; k < corners_.size(); ++k)
      for (int i = 0; i < 3; ++i)
        finite = finite && std::isfinite(corners_[k].position[i]) && std::isfinite(corners_[k].normal[i]);
    if (!finite) {
      corners_.resize(corners_.size() - 3);
      continue;
    }
    // Only the order changes; the normal matrix has already turned the normals the right way.
    if (mirrored) std::swap(corners_[corners_.size() - 1], corners_[corners_.size() - 2]);
  }
}

// Works on placed positions and scales the stored colour, so a second call darkens again. With
// strength 0.4, a wall at y = 0 keeps 60% of its colour, an upward face keeps all of it, and a
// downward face above `reach` keeps 80%.
void MeshBuilder::bakeGroundOcclusion(float strength, float reach) {
  for (MeshVertex& v : corners_) {
    const float t = std::clamp(v.position.y / std::max(reach, 1e-3f), 0.0f, 1.0f);
    // Smoothstep turned over: 1 at the floor or below, 0.5 at half the reach, 0 from the reach
    // upwards.
    const float contact = 1.0f - t * t * (3.0f - 2.0f * t);
    const float occ = strength * std::clamp(contact * (1.0f - std::max(v.normal.y, 0.0f)) + 0.5f * std::max(-v.normal.y, 0.0f), 0.0f, 1.0f);
    const glm::vec3 rgb = glm::vec3(v.color) * (1.0f - (std::isfinite(occ) ? occ : 0.0f));
    v.color = glm::u8vec4(glm::u8vec3(glm::round(rgb)), v.color.a);
  }
}

MeshData MeshBuilder::take() {
  MeshData out;
  struct Hash {
    std::size_t operator()(const MeshVertex& v) const {
      return KeyHash{}(keyOf(v.position)) ^ KeyHash{}(keyOf(v.normal)) * 31u ^
             (static_cast<std::size_t>(v.color.r) << 24 | static_cast<std::size_t>(v.color.g) << 16 |
              static_cast<std::size_t>(v.color.b) << 8 | v.color.a);
    }
  };
  // Must use the same keys as Hash, since equal vertices have to hash alike. Normal and colour
  // count too, so hard edges and paint borders keep separate vertices.
  struct Same {
    bool operator()(const MeshVertex& a, const MeshVertex& b) const {
      return keyOf(a.position) == keyOf(b.position) && keyOf(a.normal) == keyOf(b.normal) && a.color == b.color;
    }
  };
  std::unordered_map<MeshVertex, std::uint16_t, Hash, Same> index;
  out.indices.reserve(corners_.size());
  for (const MeshVertex& v : corners_) {
    auto [it, fresh] = index.emplace(v, static_cast<std::uint16_t>(out.vertices.size()));
    if (fresh) {
      if (out.vertices.size() >= 0xFFFF) break;  // 16-bit indices: a model this big is refused by its loader
      out.vertices.push_back(v);
    }
    out.indices.push_back(it->second);
  }
  // Stopping at the vertex limit can leave one or two indices of an unfinished triangle; this cuts
  // them off.
  out.indices.resize(out.indices.size() - out.indices.size() % 3);
  // The builder can start another model now, but its transform and paint carry over.
  corners_.clear();
  return out;
}

}  // namespace render

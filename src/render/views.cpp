#include "render/views.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>
#include <vector>

namespace render {

ViewSetup viewFor(const glm::mat4& cameraWorld, float fovDegrees, float nearPlane, float farPlane, bool orthographic,
                  float orthographicSize, float aspect) {
  ViewSetup v;
  v.position = glm::vec3(cameraWorld[3]);
  v.forward = glm::normalize(glm::vec3(cameraWorld[2]));
  v.right = glm::normalize(glm::vec3(cameraWorld[0]) - v.forward * glm::dot(glm::vec3(cameraWorld[0]), v.forward));
  v.up = glm::cross(v.forward, v.right);
  glm::mat4 view(1.0f);
  for (int i = 0; i < 3; ++i) {
    view[i][0] = v.right[i];
    view[i][1] = v.up[i];
    view[i][2] = -v.forward[i];
  }
  view[3] = glm::vec4(-glm::dot(v.right, v.position), -glm::dot(v.up, v.position), glm::dot(v.forward, v.position), 1.0f);
  v.view = view;
  nearPlane = std::max(nearPlane, 0.01f);
  farPlane = std::max(farPlane, nearPlane + 0.01f);
  aspect = std::max(aspect, 0.01f);
  if (orthographic) {
    const float h = std::max(orthographicSize, 0.01f);
    v.projection = glm::ortho(-h * aspect, h * aspect, -h, h, nearPlane, farPlane);
  } else {
    v.projection = glm::perspective(glm::radians(std::clamp(fovDegrees, 1.0f, 179.0f)), aspect, nearPlane, farPlane);
  }
  return v;
}

namespace {

// Where the corner rays of the view meet the floor and the plane `height` above it, no farther
// than `maxDistance` along each ray.
std::vector<glm::vec3> groundFootprint(const ViewSetup& view, float height, float maxDistance) {
  const glm::mat4 inverse = glm::inverse(view.projection * view.view);
  std::vector<glm::vec3> points;
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 ndc(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f);
    glm::vec4 a = inverse * glm::vec4(ndc, -1.0f, 1.0f);
    glm::vec4 b = inverse * glm::vec4(ndc, 1.0f, 1.0f);
    const glm::vec3 origin = glm::vec3(a) / a.w;
    const glm::vec3 dir = glm::normalize(glm::vec3(b) / b.w - origin);
    for (float y : {0.0f, height}) {
      float t = maxDistance;
      if (dir.y < -1e-4f) t = std::min(t, std::max((y - origin.y) / dir.y, 0.0f));
      points.push_back(origin + dir * t);
    }
  }
  return points;
}

// The maps cover an eighth more than the footprint, and their centre moves in steps of a
// sixteenth of their size (whole texels of any map a multiple of 16 across): a camera that moves a little leaves the matrix as it
// was, so what is drawn into the maps can be kept.
constexpr float kMargin = 1.125f;
constexpr float kSteps = 16.0f;

glm::vec2 snapped(glm::vec2 centre, float extent) {
  const float step = extent / kSteps;
  return glm::floor(centre / step + 0.5f) * step;
}

}  // namespace

glm::mat4 fitShadow(const ViewSetup& view, glm::vec3 lightDirection, float height, float maxDistance) {
  const std::vector<glm::vec3> points = groundFootprint(view, height, maxDistance);
  // The same light view wherever the camera is: only the box around the footprint moves.
  const glm::vec3 up = std::abs(lightDirection.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 lightView = glm::lookAt(-lightDirection * 100.0f, glm::vec3(0.0f), up);
  glm::vec3 lo(1e30f), hi(-1e30f);
  for (const auto& p : points) {
    const glm::vec3 q(lightView * glm::vec4(p, 1.0f));
    lo = glm::min(lo, q);
    hi = glm::max(hi, q);
  }
  lo -= glm::vec3(1.0f);
  hi += glm::vec3(1.0f);
  // A size that moves in steps and a centre on whole texels: the shadow edges stay put as the
  // camera pans.
  const float extent = std::ceil(std::max(hi.x - lo.x, hi.y - lo.y) / 2.0f) * 2.0f * kMargin;
  const glm::vec2 mid = snapped(glm::vec2(lo.x + hi.x, lo.y + hi.y) * 0.5f, extent);
  const float nearZ = std::floor((-hi.z - 60.0f) / 4.0f) * 4.0f, farZ = std::ceil((-lo.z + 1.0f) / 4.0f) * 4.0f;
  const glm::mat4 projection = glm::ortho(mid.x - extent * 0.5f, mid.x + extent * 0.5f, mid.y - extent * 0.5f,
                                          mid.y + extent * 0.5f, nearZ, farZ);
  return projection * lightView;
}

ContactView fitContact(const ViewSetup& view, float maxDistance) {
  const std::vector<glm::vec3> points = groundFootprint(view, 0.0f, maxDistance);
  glm::vec2 lo(1e30f), hi(-1e30f);
  for (const auto& p : points) {
    lo = glm::min(lo, glm::vec2(p.x, p.z));
    hi = glm::max(hi, glm::vec2(p.x, p.z));
  }
  ContactView c;
  c.extent = std::ceil((std::max(hi.x - lo.x, hi.y - lo.y) + 2.0f) / 2.0f) * 2.0f * kMargin;
  const glm::vec2 mid = snapped((lo + hi) * 0.5f, c.extent);
  c.bottom = -1.0f;
  c.depth = 12.0f;
  // Looking up +y with +z as the map's up; x runs the other way in this view, which the
  // lookup in the shader goes through the same matrix and never notices.
  const glm::mat4 look = glm::lookAt(glm::vec3(mid.x, c.bottom, mid.y), glm::vec3(mid.x, c.bottom + 1.0f, mid.y),
                                     glm::vec3(0, 0, 1));
  const float h = c.extent * 0.5f;
  c.viewProj = glm::ortho(-h, h, -h, h, 0.0f, c.depth) * look;
  return c;
}

Frustum frustumPlanes(const glm::mat4& m) {
  Frustum planes;
  const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
  const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
  const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
  const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
  planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (auto& p : planes) p /= std::max(glm::length(glm::vec3(p)), 1e-8f);
  return planes;
}

bool sphereVisible(const Frustum& planes, glm::vec3 c, float r) {
  for (const auto& p : planes) {
    if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
  }
  return true;
}

}  // namespace render

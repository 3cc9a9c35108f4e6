#include "render/frame.h"

#include <algorithm>

namespace render {

bool isGround(const MeshInstance& m) {
  if (m.renderer->castShadows) return false;
  const glm::mat4& w = m.model;
  const float up = m.renderer->shape == engine::Shape::Plane ? 0.0f : std::abs(w[1].y);
  const float halfHeight = 0.5f * (std::abs(w[0].y) + up + std::abs(w[2].y));
  const float top = w[3].y + halfHeight;
  return halfHeight <= 0.1f && top > -0.05f && top < 0.06f;
}

void planFrame(const SceneView& scene, const engine::Camera& cam, int sunSize, int groundSize,
               TextureCache& textureCache, engine::World& world, InstanceStream& instances, Frame& frame,
               FrameStats& stats) {
  frame.camera = &cam;
  const float aspect = static_cast<float>(frame.size.x) / static_cast<float>(frame.size.y);
  frame.view = viewFor(scene.cameraWorld, cam.fieldOfView, cam.nearPlane, cam.farPlane, cam.orthographic,
                       cam.orthographicSize, aspect);
  const ViewSetup& view = frame.view;
  frame.viewProj = view.projection * view.view;
  frame.lightDir = scene.lightDirection;
  const float shadowReach = std::min(cam.farPlane, 60.0f);
  frame.lightViewProj = fitShadow(view, frame.lightDir, 4.0f, shadowReach, sunSize);
  frame.ground = fitContact(view, shadowReach, groundSize);

  // Sort and cull. Textures are looked up once per instance and compared by id.
  const std::size_t n = scene.meshes.size();
  auto& tex = frame.textures;
  auto& groundFlags = frame.groundFlags;
  auto& depth = frame.depth;
  tex.assign(n, 0);
  groundFlags.assign(n, 0);
  depth.assign(n, 0.0f);
  const Frustum camPlanes = frustumPlanes(frame.viewProj);
  const Frustum lightPlanes = frustumPlanes(frame.lightViewProj);
  const Frustum groundPlanes = frustumPlanes(frame.ground.viewProj);
  auto& opaque = frame.opaqueIndices;
  auto& transparent = frame.transparentIndices;
  auto& casters = frame.casterIndices;
  auto& contactCasters = frame.contactIndices;
  for (auto* list : {&opaque, &transparent, &casters, &contactCasters}) list->clear();
  for (std::uint32_t i = 0; i < n; ++i) {
    const MeshInstance& m = scene.meshes[i];
    tex[i] = textureCache.get(m.renderer->material.texture, world, true);
    groundFlags[i] = isGround(m);
    const glm::vec3 c(m.model[3]);
    const float r = 0.5f * glm::length(glm::vec3(glm::length(glm::vec3(m.model[0])), glm::length(glm::vec3(m.model[1])),
                                                  glm::length(glm::vec3(m.model[2]))));
    if (sphereVisible(camPlanes, c, r)) {
      if (m.transparent()) {
        transparent.push_back(i);
        depth[i] = glm::dot(c - view.position, view.forward);
      } else {
        opaque.push_back(i);
      }
    }
    if (m.renderer->castShadows && !m.transparent()) {
      if (sphereVisible(lightPlanes, c, r)) casters.push_back(i);
      if (sphereVisible(groundPlanes, c, r)) contactCasters.push_back(i);
    }
  }
  const auto byKey = [&](std::uint32_t a, std::uint32_t b) {
    const int sa = shapeIndex(scene.meshes[a].renderer->shape), sb = shapeIndex(scene.meshes[b].renderer->shape);
    if (sa != sb) return sa < sb;
    if (tex[a] != tex[b]) return tex[a] < tex[b];
    return a < b;
  };
  // Objects before the ground, so the floor under them is never shaded.
  const auto objectsFirst = [&](std::uint32_t a, std::uint32_t b) {
    if (groundFlags[a] != groundFlags[b]) return groundFlags[b] != 0;
    return byKey(a, b);
  };
  std::sort(opaque.begin(), opaque.end(), objectsFirst);
  std::sort(casters.begin(), casters.end(), byKey);
  std::sort(contactCasters.begin(), contactCasters.end(), byKey);
  std::stable_sort(transparent.begin(), transparent.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return depth[a] > depth[b]; });

  instances.clear();
  for (auto* list : {&frame.opaque, &frame.transparent, &frame.casters, &frame.contactCasters}) list->clear();
  instances.append(opaque, scene.meshes, tex, groundFlags, frame.opaque);
  instances.append(transparent, scene.meshes, tex, groundFlags, frame.transparent);
  frame.castersBegin = instances.data().size();
  instances.append(casters, scene.meshes, tex, groundFlags, frame.casters);
  frame.contactBegin = instances.data().size();
  instances.append(contactCasters, scene.meshes, tex, groundFlags, frame.contactCasters);
  stats.meshInstances = static_cast<int>(opaque.size() + transparent.size());
  stats.shadowCasters = static_cast<int>(casters.size());
  instances.upload();
}

}  // namespace render

/*
 * Turns a scene into one frame's plan: the views first, then one walk over the meshes that picks
 * their detail, tests them separately against the camera, the sun's map and the ground map, and
 * files their indices per pass. Those lists are sorted and written to the instance stream as
 * batches, lit meshes first, then still casters, then moving ones. The scratch arrays share one
 * index, a mesh's place in the scene's list. Motion history and missing model names live in the
 * Frame, so the same one has to come back each frame.
 */
#include "render/frame.h"

#include <algorithm>
#include <string>

namespace render {

namespace {

// How thick a mesh is and where its top is, in world units.
struct Extent {
  float height, top;
};

// Without bounds the shape is taken as a unit one centred on its origin, so half the summed |y| of
// the matrix axes is its half height, however it is turned. A box scaled to 0.1 in y, unrotated at
// y = 0, gives height 0.1 and top 0.05.
Extent extentOf(const MeshInstance& m, const ModelBounds* bounds) {
  const glm::mat4& w = m.model;
  if (bounds) {
    // A model lying flat: its height under the object's vertical scale.
    return {(bounds->top - bounds->bottom) * glm::length(glm::vec3(w[1])), w[3].y + bounds->top * std::abs(w[1].y)};
  }
  // A plane has no thickness along its own y axis, so its scale there must not count as height.
  const float up = m.renderer->shape == engine::Shape::Plane ? 0.0f : std::abs(w[1].y);
  const float halfHeight = 0.5f * (std::abs(w[0].y) + up + std::abs(w[2].y));
  return {2.0f * halfHeight, w[3].y + halfHeight};
}

}  // namespace

bool isGround(const MeshInstance& m, const ModelBounds* bounds) {
  if (m.renderer->castShadows) return false;
  const Extent e = extentOf(m, bounds);
  // The top has to lie near y = 0 as well as the mesh being thin: a slab 0.1 thick centred at y =
  // 0 tops out at 0.05 and passes, while the same slab raised by 0.02 reaches 0.07 and does not.
  return e.height <= 0.2f && e.top > -0.05f && e.top < 0.06f;
}

float groundTop(const MeshInstance& m, const ModelBounds* bounds) { return extentOf(m, bounds).top; }

float curveRadius(const MeshInstance& m) {
  const glm::vec3 s(glm::length(glm::vec3(m.model[0])), glm::length(glm::vec3(m.model[1])),
                    glm::length(glm::vec3(m.model[2])));
  switch (m.renderer->shape) {
    case engine::Shape::Cylinder:
    case engine::Shape::Cone:
    // Under uneven scaling the wider of the two cross axes decides, so detail is chosen for the
    // larger curve; length along y does not matter here.
    case engine::Shape::Capsule: return 0.5f * std::max(s.x, s.z);
    case engine::Shape::Sphere: return 0.5f * std::max({s.x, s.y, s.z});
    case engine::Shape::RoundedBox: return std::max({m.shape.x * s.x, m.shape.y * s.y, m.shape.z * s.z});
    case engine::Shape::Box:
    case engine::Shape::Plane: return 0.0f;
  }
  return 0.0f;
}

glm::vec4 footprint(const glm::mat4& viewProj, glm::vec3 center, float radius) {
  // Dropping w without dividing by it holds for an orthographic view only, where w stays 1.
  const glm::vec2 at(viewProj * glm::vec4(center, 1.0f));
  // How far a world unit reaches along each of the view's axes.
  const glm::vec2 reach(glm::length(glm::vec3(viewProj[0][0], viewProj[1][0], viewProj[2][0])),
                        glm::length(glm::vec3(viewProj[0][1], viewProj[1][1], viewProj[2][1])));
  // With a reach of 0.05 per unit, a sphere of radius 2 centred at 0.3 covers 0.2 to 0.4. Nothing
  // is clamped, so the rectangle may run past -1..1.
  return {at - reach * radius, at + reach * radius};
}

// Meant to be called once per mesh and frame, since each call counts as a frame. The whole matrix
// is compared exactly, so turning or scaling counts as moving too. A new entry starts from a zero
// matrix, which a real transform does not match, so a mesh is first reported as moving.
bool MotionTracker::still(const MeshInstance& m) {
  Entry& e = entries_[m.renderer];
  if (e.model == m.model) {
    // Capped at the threshold, so the count cannot overflow however long a mesh stands still.
    e.stillFrames = std::min(e.stillFrames + 1, kStillFrames);
  } else {
    e.model = m.model;
    e.stillFrames = 0;
  }
  e.seen = frame_;
  return e.stillFrames >= kStillFrames;
}

void MotionTracker::endFrame() {
  if (++frame_ % 256 != 0) return;
  // The counter has already advanced, so a mesh seen this frame is 1 behind and one seen the frame
  // before is 2; older entries go. Unsigned subtraction keeps this right when the counter wraps.
  std::erase_if(entries_, [&](const auto& entry) { return frame_ - entry.second.seen > 2; });
}

// Reads frame.size, whose height must not be zero, and keeps the address of `cam`, which must
// therefore outlive the use of the frame.
void planFrame(const SceneView& scene, const engine::Camera& cam, int sunSize,
               TextureCache& textureCache, const MeshSet& meshes, engine::World& world, InstanceStream& instances,
               Frame& frame, FrameStats& stats) {
  frame.camera = &cam;
  const float aspect = static_cast<float>(frame.size.x) / static_cast<float>(frame.size.y);
  frame.view = viewFor(scene.cameraWorld, cam.fieldOfView, cam.nearPlane, cam.farPlane, cam.orthographic,
                       cam.orthographicSize, aspect);
  const ViewSetup& view = frame.view;
  frame.viewProj = view.projection * view.view;
  frame.lightDir = scene.lightDirection;
  const float shadowReach = std::min(cam.farPlane, 60.0f);
  frame.lightViewProj = fitShadow(view, frame.lightDir, 4.0f, shadowReach);
  frame.ground = fitContact(view, shadowReach);

  // Sort and cull. Textures are looked up once per instance and compared by id.
  const std::size_t n = scene.meshes.size();
  auto& tex = frame.textures;
  auto& groundFlags = frame.groundFlags;
  auto& depth = frame.depth;
  auto& tops = frame.groundTops;
  tex.assign(n, 0);
  frame.litMeshes.assign(n, 0);
  frame.shadowMeshes.assign(n, 0);
  groundFlags.assign(n, 0);
  depth.assign(n, 0.0f);
  tops.assign(n, 0.0f);
  const Frustum camPlanes = frustumPlanes(frame.viewProj);
  const Frustum lightPlanes = frustumPlanes(frame.lightViewProj);
  const Frustum groundPlanes = frustumPlanes(frame.ground.viewProj);
  auto& opaque = frame.opaqueIndices;
  auto& transparent = frame.transparentIndices;
  auto& onTop = frame.onTopIndices;
  opaque.clear();
  transparent.clear();
  onTop.clear();
  for (auto& pair : frame.casterIndices) {
    for (auto& list : pair) list.clear();
  }
  frame.movingSunAreas.clear();
  frame.movingGroundAreas.clear();
  // Pixels per world unit at unit distance on screen, and texels per world unit in the sun's map.
  const float screenScale = view.projection[1][1] * 0.5f * static_cast<float>(frame.size.y);
  const glm::mat4& lv = frame.lightViewProj;
  // Clip space spans 2 units, hence the half: a row length of 0.05 on a 2048 texel map gives 51.2
  // texels per unit.
  const float sunScale = glm::length(glm::vec3(lv[0][0], lv[1][0], lv[2][0])) * 0.5f * static_cast<float>(sunSize);
  for (std::uint32_t i = 0; i < n; ++i) {
    const MeshInstance& m = scene.meshes[i];
    const std::string& modelName = m.renderer->model;
    const int model = modelName.empty() ? -1 : meshes.model(modelName);
    if (!modelName.empty() && model < 0) {
      // Names stay in this list between frames, which keeps the log to one line per name. The
      // lookup above still runs each frame, so a model that turns up later starts to draw.
      if (std::find(frame.missingModels.begin(), frame.missingModels.end(), modelName) == frame.missingModels.end()) {
        frame.missingModels.push_back(modelName);
        world.log().write("renderer: no model \"" + modelName + "\" (resources/models/" + modelName + ".json); not drawn");
      }
      continue;
    }
    const ModelBounds* bounds = model >= 0 ? &meshes.bounds(model) : nullptr;
    tex[i] = textureCache.get(m.renderer->material.texture, world, true);
    groundFlags[i] = isGround(m, bounds);
    if (groundFlags[i]) tops[i] = groundTop(m, bounds);
    const float maxScale = std::max({glm::length(glm::vec3(m.model[0])), glm::length(glm::vec3(m.model[1])),
                                     glm::length(glm::vec3(m.model[2]))});
    const glm::vec3 c = bounds ? glm::vec3(m.model * glm::vec4(bounds->center, 1.0f)) : glm::vec3(m.model[3]);
    // The sphere must enclose the mesh at any rotation. A model's radius grows by its largest axis
    // scale; a plain shape takes half the diagonal of its scaled unit cube, so a scale of (2, 1,
    // 2) gives 0.5 * 3 = 1.5.
    const float r = bounds ? bounds->radius * maxScale
                           : 0.5f * glm::length(glm::vec3(glm::length(glm::vec3(m.model[0])),
                                                          glm::length(glm::vec3(m.model[1])),
                                                          glm::length(glm::vec3(m.model[2]))));
    const engine::Shape shape = m.renderer->shape;
    const float curve = bounds ? r : curveRadius(m);
    // Seen from above, an upright object never shows what faces down.
    const glm::vec3 toEye = cam.orthographic ? -view.forward : glm::normalize(view.position - c);
    // Holds when the object's up axis is within about 10 degrees of vertical and the eye stands
    // more than about 35 degrees above the horizontal as seen from its centre.
    const bool openBottom = glm::normalize(glm::vec3(m.model[1])).y > 0.985f && toEye.y > 0.574f;
    // The near plane as the lower limit keeps the division below from meeting zero or a negative
    // depth for things beside or behind the eye. An orthographic view shows the same size at any
    // distance, hence 1.
    const float distance = cam.orthographic ? 1.0f : std::max(glm::dot(c - view.position, view.forward), cam.nearPlane);
    // At a screen scale of 540, a curve of radius 0.5 seen from 10 units away comes to 27 pixels.
    const int litStep = detailFor(curve * screenScale / distance);
    if (bounds) {
      // A model's detail by its size on screen: full when large, a quarter of its segments when
      // small; the shadow maps always take the coarsest.
      const int detail = litStep >= kDetailSteps - 2 ? 0 : litStep >= 1 ? 1 : 2;
      frame.litMeshes[i] = MeshSet::modelMesh(model, detail);
      frame.shadowMeshes[i] = MeshSet::modelMesh(model, MeshSet::kModelDetails - 1);
    } else {
      frame.litMeshes[i] = meshVariant(shape, litStep, openBottom);
      frame.shadowMeshes[i] = meshVariant(shape, detailFor(curve * sunScale), false);
    }
    if (sphereVisible(camPlanes, c, r)) {
      // Tested before transparency, so a transparent mesh drawn on top lands here and is not
      // sorted by depth.
      if (m.renderer->drawOnTop) {
        onTop.push_back(i);
      } else if (m.transparent()) {
        transparent.push_back(i);
        depth[i] = glm::dot(c - view.position, view.forward);
      } else {
        opaque.push_back(i);
      }
    }
    // Outside the camera test on purpose of the result: a caster out of sight can still throw its
    // shadow into view.
    if (m.renderer->castShadows && !m.transparent()) {
      // Asked before the visibility tests, so a mesh goes on gathering still frames while it is
      // outside both shadow views.
      const bool moving = !frame.motion.still(m);
      auto& lists = frame.casterIndices[moving ? 1 : 0];
      const bool inSun = sphereVisible(lightPlanes, c, r);
      // The contact shade is gone by kContactReach above the floor: what hovers higher (a
      // plane's wing, a carried barrel, an arm) casts none.
      const bool inContact = c.y - r < kContactReach && sphereVisible(groundPlanes, c, r);
      if (inSun) lists[0].push_back(i);
      if (inContact) lists[1].push_back(i);
      if (moving && inSun) frame.movingSunAreas.push_back(footprint(frame.lightViewProj, c, r));
      if (moving && (inSun || inContact)) {
        // Its contact shade (a little fattened) under it, and its sun shadow laid flat along
        // the light: from its foot to where its top's shadow falls.
        const float reach = r + 0.15f;
        // Keeps the divisor below zero when the light is level or nearly so, which would otherwise
        // throw the laid shadow endlessly far.
        const float down = std::min(frame.lightDir.y, -0.05f);
        // `down` is negative, so the subtraction moves along the light. With the top at 2 and a
        // light y of -0.8 the factor is -2.5, and the centre shifts by 2.5 light vectors, a drop
        // of exactly 2.
        const glm::vec3 laid = c - frame.lightDir * (std::max(c.y + r, 0.0f) / down);
        const glm::vec4 under = footprint(frame.ground.viewProj, c, reach);
        const glm::vec4 cast = footprint(frame.ground.viewProj, laid, reach);
        frame.movingGroundAreas.push_back({glm::min(glm::vec2(under), glm::vec2(cast)),
                                           glm::max(glm::vec2(under.z, under.w), glm::vec2(cast.z, cast.w))});
      }
    }
  }
  frame.motion.endFrame();
  // Equal meshes, then equal textures, end up side by side, as batching needs. The index as last
  // resort gives a fixed order, which std::sort alone does not promise for ties. The comparator
  // refers to the list it was given, so that list must outlive it.
  const auto byKey = [&](const std::vector<int>& meshes) {
    return [&](std::uint32_t a, std::uint32_t b) {
      if (meshes[a] != meshes[b]) return meshes[a] < meshes[b];
      if (tex[a] != tex[b]) return tex[a] < tex[b];
      return a < b;
    };
  };
  // Objects before the ground, so the floor under them is never shaded, and the ground from
  // its highest layer down (markings, then the apron, then the floor), so each layer shades
  // only what the ones over it leave uncovered.
  const auto litKey = byKey(frame.litMeshes);
  const auto objectsFirst = [&](std::uint32_t a, std::uint32_t b) {
    if (groundFlags[a] != groundFlags[b]) return groundFlags[b] != 0;
    if (groundFlags[a] && tops[a] != tops[b]) return tops[a] > tops[b];
    return litKey(a, b);
  };
  std::sort(opaque.begin(), opaque.end(), objectsFirst);
  std::sort(onTop.begin(), onTop.end(), litKey);
  for (auto& pair : frame.casterIndices) {
    for (auto& list : pair) std::sort(list.begin(), list.end(), byKey(frame.shadowMeshes));
  }
  // Farthest first, so nearer surfaces blend over those behind them; equal depths keep the scene's
  // order.
  std::stable_sort(transparent.begin(), transparent.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return depth[a] > depth[b]; });

  instances.clear();
  for (auto* list : {&frame.opaque, &frame.transparent, &frame.onTop, &frame.still.sun, &frame.still.contact, &frame.moving.sun,
                     &frame.moving.contact}) {
    list->clear();
  }
  instances.append(opaque, scene.meshes, frame.litMeshes, tex, groundFlags, frame.opaque);
  instances.append(transparent, scene.meshes, frame.litMeshes, tex, groundFlags, frame.transparent);
  instances.append(onTop, scene.meshes, frame.litMeshes, tex, groundFlags, frame.onTop);
  const auto appendCasters = [&](const std::vector<std::uint32_t> (&lists)[2], Frame::Casters& out) {
    instances.append(lists[0], scene.meshes, frame.shadowMeshes, tex, groundFlags, out.sun);
    instances.append(lists[1], scene.meshes, frame.shadowMeshes, tex, groundFlags, out.contact);
  };
  // Taken between the appends, so the order here matters: the still casters fill the stream from
  // this offset up to movingBegin, and the moving ones follow. A caster in both maps is appended
  // once for each.
  frame.stillBegin = instances.data().size();
  appendCasters(frame.casterIndices[0], frame.still);
  frame.movingBegin = instances.data().size();
  appendCasters(frame.casterIndices[1], frame.moving);
  stats.meshInstances = static_cast<int>(opaque.size() + transparent.size() + onTop.size());
  // Counts the sun lists alone; casters in the contact view are not added.
  stats.shadowCasters = static_cast<int>(frame.casterIndices[0][0].size() + frame.casterIndices[1][0].size());
  instances.upload();
}

}  // namespace render

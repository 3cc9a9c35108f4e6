/*
 * Walks the object tree depth first and collects what the passes draw. Each object's drawn matrix
 * is its parent's drawn matrix times its own local one, with limb pose, model pose and squash
 * worked in on the way, so children inherit them all. The camera is looked up separately after the
 * walk.
 */
#include "render/scene.h"

#include <glm/gtc/matrix_transform.hpp>

#include "platform/animator.h"
#include "render/meshes.h"

namespace render {

void SceneView::clear() {
  meshes.clear();
  labels.clear();
  emitters.clear();
  camera = nullptr;
  light = nullptr;
}

namespace {

struct Walker {
  Poser& poser;
  float dt;
  SceneView& out;

  void visit(const engine::GameObject& o, const glm::mat4& parentWorld, const CharacterPose* parentPose) {
    // Returning here skips the children too. An animator left out for even one frame loses its
    // pose state at the next beginFrame and starts again from rest.
    if (!o.activeSelf()) return;
    // Canvases draw in screen space, in their own pass.
    if (o.getComponent<engine::Canvas>()) return;

    glm::mat4 local;
    const Limb limb = parentPose ? limbOf(o.name()) : Limb::None;
    if (parentPose && limb != Limb::None) {
      local = posedLimbMatrix(o.localPosition(), o.localRotation(), o.localScale(), limb, *parentPose);
    } else {
      local = o.localMatrix();
    }
    const CharacterPose* pose = nullptr;
    if (const auto* animator = o.getComponent<engine::Animator>()) {
      pose = &poser.poseFor(*animator, dt);
      local = posedModelMatrix(local, *pose);
    }
    if (const auto* squash = o.getComponent<engine::SquashStretch>(); squash && squash->IsPlaying()) {
      // Multiplied on the right, so the squash acts along the object's own axes.
      local = local * glm::scale(glm::mat4(1.0f), squash->drawnScale());
    }
    const glm::mat4 world = parentWorld * local;

    for (const auto& c : o.components()) {
      if (const auto* mr = dynamic_cast<const engine::MeshRenderer*>(c.get())) {
        if (mr->visible) addMesh(*mr, world);
      } else if (const auto* text = dynamic_cast<const engine::Text*>(c.get())) {
        // The list's size before the push serves as the order: a parent label gets 0, its child 1.
        out.labels.push_back({world, &o, text, nullptr, out.labels.size()});
      } else if (const auto* image = dynamic_cast<const engine::Image*>(c.get())) {
        out.labels.push_back({world, &o, nullptr, image, out.labels.size()});
      } else if (const auto* emitter = dynamic_cast<const engine::ParticleEmitter*>(c.get())) {
        if (emitter->liveCount() > 0) out.emitters.push_back(emitter);
      } else if (const auto* light = dynamic_cast<const engine::Light*>(c.get())) {
        // The first light in hierarchy order wins.
        if (!out.light) {
          out.light = light;
          // A w of 0 leaves out the translation. A world scale near zero gives no usable
          // direction, and normalising it could yield NaN.
          const glm::vec3 dir(world * glm::vec4(0, 0, 1, 0));
          if (glm::dot(dir, dir) > 1e-8f) out.lightDirection = glm::normalize(dir);
        }
      }
    }
    // Passes this object's own pose, not the parent's, so limb names count only directly under an
    // animator.
    for (std::size_t i = 0; i < o.childCount(); ++i) visit(*o.child(i), world, pose);
  }

  void addMesh(const engine::MeshRenderer& mr, const glm::mat4& world) {
    // Column lengths give the drawn scale, including pose and squash; a mirrored axis comes out
    // positive.
    const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                          glm::length(glm::vec3(world[2])));
    // A shape squashed to nothing (a pop tween's first frame) draws nothing.
    if (scale.x < 1e-5f || scale.y < 1e-5f || scale.z < 1e-5f) return;
    if (mr.material.color.a <= 0.002f) return;
    MeshInstance m;
    m.model = world;
    m.color = mr.material.color;
    m.uvTransform = {mr.material.textureTiling, mr.material.textureOffset};
    m.shape = glm::vec4(roundingFor(mr.shape, scale, mr.roundness), mr.material.emission);
    m.renderer = &mr;
    out.meshes.push_back(m);
  }
};

}  // namespace

void gatherScene(engine::World& world, Poser& poser, float dt, SceneView& out) {
  out.clear();
  // Must come before the walk: it clears the seen flags, without which poseFor would return last
  // frame's pose unchanged.
  poser.beginFrame();
  Walker walker{poser, dt, out};
  for (std::size_t i = 0; i < world.rootCount(); ++i) walker.visit(*world.root(i), glm::mat4(1.0f), nullptr);
  if (engine::Camera* cam = engine::Camera::main(world)) {
    out.camera = cam;
    // Taken from the scene's own transform, so a camera carried by a character does not bob with
    // it.
    out.cameraWorld = cam->gameObject().worldMatrix();
  }
}

}  // namespace render

// Particles as UI quads: world emitters' particles as billboards along the camera's axes (the
// particles pass, after the lit pass and before the world labels: over the geometry in front
// of them, never writing depth), a canvas emitter's around its rectangle's centre in screen
// pixels (drawn with its canvas). Each particle is one quad of its emitter's sprite shape,
// tinted and sized as its emitter's curves say this frame.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "platform/particles.h"
#include "render/frame.h"
#include "render/ui_draw.h"
#include "render/ui_painter.h"

namespace render {

// Where an emitter's particle positions land in the draw list: out = origin + axes * position,
// and a quad spans `right` and `up` per unit of size.
struct ParticleSpace {
  glm::vec3 origin{0.0f};
  glm::mat3 axes{1.0f};
  glm::vec3 right{1.0f, 0.0f, 0.0f};
  glm::vec3 up{0.0f, 1.0f, 0.0f};
};

void appendParticles(const engine::ParticleEmitter& emitter, const ParticleSpace& space, UiDrawList& out);

// Every world emitter's particles, facing a camera with these axes.
void appendWorldParticles(const std::vector<const engine::ParticleEmitter*>& emitters, glm::vec3 cameraRight,
                          glm::vec3 cameraUp, UiDrawList& out);

class ParticlePass {
 public:
  void draw(const Frame& frame, const SceneView& scene, UiPainter& painter, TextureCache& textures, engine::World& world,
            FrameStats& stats);

 private:
  UiDrawList list_;
};

}  // namespace render

// Particles as UI quads: a world emitter's as billboards along the camera's axes, a canvas
// emitter's around its rectangle's centre in screen pixels. Each particle is one quad of its
// emitter's sprite shape, tinted and sized as its emitter's curves say this frame. CPU only.
#pragma once

#include <glm/glm.hpp>
#include <vector>

#include "platform/particles.h"
#include "render/ui_draw.h"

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

}  // namespace render

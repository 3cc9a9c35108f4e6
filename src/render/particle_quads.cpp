/*
 * Expands each visible particle into one quad, turned by its spin in the plane of the space's
 * right and up vectors and appended to a caller-owned draw list.
 */
#include "render/particle_quads.h"

#include <cmath>

namespace render {

void appendParticles(const engine::ParticleEmitter& emitter, const ParticleSpace& space, UiDrawList& out) {
  const SpriteKind kind = spriteKindOf(emitter.sprite);
  // A texture name would need its own batch per emitter; particles keep to the drawn shapes.
  const float kindValue = static_cast<float>(kind == SpriteKind::Texture ? SpriteKind::Circle : kind);
  static const glm::vec2 kCorners[4] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (const engine::Particle& p : emitter.particles()) {
    // Empty or almost transparent particles would add quads that show nothing.
    if (p.size <= 0.0f || p.color.a <= 0.002f) continue;
    const float half = p.size * 0.5f;
    const float c = std::cos(p.spin), s = std::sin(p.spin);
    // Only the centre goes through origin and axes; the corners are laid out along right and up.
    const glm::vec3 center = space.origin + space.axes * p.position;
    UiVertex v[4];
    for (int i = 0; i < 4; ++i) {
      const glm::vec2 k = kCorners[i] * half;
      const glm::vec2 turned(c * k.x - s * k.y, s * k.x + c * k.y);
      v[i].position = center + space.right * turned.x + space.up * turned.y;
      // The corner before turning, so the shape's own coordinates spin with the quad.
      v[i].local = k;
      v[i].color = p.color;
      v[i].params = {half, half, half * 0.35f, 2.0f};
      v[i].extra = {kindValue, 0.0f};
    }
    out.quad(std::string(), v);
  }
}

void appendWorldParticles(const std::vector<const engine::ParticleEmitter*>& emitters, glm::vec3 cameraRight,
                          glm::vec3 cameraUp, UiDrawList& out) {
  // Origin and axes keep their defaults, zero and identity, so particle positions are used as
  // world positions.
  ParticleSpace space;
  space.right = cameraRight;
  space.up = cameraUp;
  for (const engine::ParticleEmitter* e : emitters) appendParticles(*e, space, out);
}

}  // namespace render

/*
 * Gathers the scene's world emitters into one quad list and has the painter draw it with the
 * frame's view-projection.
 */
#include "render/particles_pass.h"

#include "render/particle_quads.h"

namespace render {

void ParticlePass::draw(const Frame& frame, const SceneView& scene, UiPainter& painter, TextureCache& textures,
                        engine::World& world, FrameStats& stats) {
  if (scene.emitters.empty()) return;
  // The list outlives the call, so the last draw's quads must go first.
  list_.clear();
  appendWorldParticles(scene.emitters, frame.view.right, frame.view.up, list_);
  painter.drawOverWorld(list_, frame.viewProj, textures, world, stats);
}

}  // namespace render

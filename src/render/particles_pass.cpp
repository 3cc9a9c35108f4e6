#include "render/particles_pass.h"

#include "render/particle_quads.h"

namespace render {

void ParticlePass::draw(const Frame& frame, const SceneView& scene, UiPainter& painter, TextureCache& textures,
                        engine::World& world, FrameStats& stats) {
  if (scene.emitters.empty()) return;
  list_.clear();
  appendWorldParticles(scene.emitters, frame.view.right, frame.view.up, list_);
  if (list_.indices.empty()) return;
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  gl::DepthMask(GL_FALSE);
  painter.draw(list_, frame.viewProj, textures, world, stats);
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_BLEND);
}

}  // namespace render

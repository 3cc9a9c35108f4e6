#include "render/label_pass.h"

namespace render {

void LabelPass::draw(const Frame& frame, const SceneView& scene, const Font& font, UiPainter& painter,
                     TextureCache& textures, engine::World& world, FrameStats& stats) {
  list_.clear();
  buildLabelList(scene.labels, font, frame.view.position, frame.view.right, frame.view.up, list_);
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

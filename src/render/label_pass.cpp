/*
 * Refills one kept list with the scene's labels on each call, built from the camera's position and
 * axes, then passes it to the painter.
 */
#include "render/label_pass.h"

namespace render {

void LabelPass::draw(const Frame& frame, const SceneView& scene, const Font& font, UiPainter& painter,
                     TextureCache& textures, engine::World& world, FrameStats& stats) {
  list_.clear();
  LabelFade fade;
  fade.viewProj = frame.viewProj;
  buildLabelList(scene.labels, font, frame.view.position, frame.view.right, frame.view.up, list_, &fade);
  painter.drawOverWorld(list_, frame.viewProj, textures, world, stats);
}

}  // namespace render

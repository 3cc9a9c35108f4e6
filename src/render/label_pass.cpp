/*
 * Collects the scene's labels into a reused list, facing the camera's axes, and has the painter
 * draw them with the frame's view-projection matrix.
 */
#include "render/label_pass.h"

namespace render {

void LabelPass::draw(const Frame& frame, const SceneView& scene, const Font& font, UiPainter& painter,
                     TextureCache& textures, engine::World& world, FrameStats& stats) {
  list_.clear();
  buildLabelList(scene.labels, font, frame.view.position, frame.view.right, frame.view.up, list_);
  painter.drawOverWorld(list_, frame.viewProj, textures, world, stats);
}

}  // namespace render

// World labels (Texts and Images outside any canvas) as billboards after the lit pass: over
// the geometry in front of them, never writing depth.
#pragma once

#include "render/frame.h"
#include "render/ui_painter.h"

namespace render {

class LabelPass {
 public:
  void draw(const Frame& frame, const SceneView& scene, const Font& font, UiPainter& painter, TextureCache& textures,
            engine::World& world, FrameStats& stats);

 private:
  UiDrawList list_;
};

}  // namespace render

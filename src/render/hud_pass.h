// Every canvas, last: screen pixels, y down, drawn in order over everything, always at the
// window's full resolution.
#pragma once

#include "render/ui_painter.h"

namespace render {

class HudPass {
 public:
  // `dt` drives the buttons' press springs.
  void draw(engine::World& world, const Font& font, UiPainter& painter, TextureCache& textures, float dt,
            FrameStats& stats);

 private:
  ButtonSprings springs_;
  UiDrawList list_;
};

}  // namespace render

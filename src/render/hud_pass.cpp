/*
 * Repaints the canvases from scratch each frame, with depth testing and culling off and blending
 * on so that list order alone decides what covers what.
 */
#include "render/hud_pass.h"

#include <glm/gtc/matrix_transform.hpp>

namespace render {

void HudPass::draw(engine::World& world, const Font& font, UiPainter& painter, TextureCache& textures, float dt,
                   FrameStats& stats) {
  list_.clear();
  buildCanvasList(world, font, springs_, dt, list_);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_CULL_FACE);
  gl::Enable(GL_BLEND);
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const glm::vec2 screen(world.screenSize());
  // Bottom is screen.y and top is 0, which makes y grow downwards.
  painter.draw(list_, glm::ortho(0.0f, screen.x, screen.y, 0.0f, -1.0f, 1.0f), textures, world, stats);
  gl::Disable(GL_BLEND);
  gl::BindVertexArray(0);
}

}  // namespace render

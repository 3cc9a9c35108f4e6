// Draws UI draw lists (ui_draw.h): the UI program's builds (one per UiVariant, each made when
// first drawn), its vertex buffers and the font's atlas. Shared by the world labels and the HUD.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "platform/world.h"
#include "render/font.h"
#include "render/frame_stats.h"
#include "render/gl_objects.h"
#include "render/textures.h"
#include "render/ui_draw.h"

namespace render {

class UiPainter {
 public:
  // False with `error` set when the program does not build (its text and image builds are
  // made here; the others when first drawn).
  bool init(const Font& font, bool desktop, std::string* error);
  // Draws `list` through `matrix` with the current blend and depth state.
  void draw(const UiDrawList& list, const glm::mat4& matrix, TextureCache& textures, engine::World& world,
            FrameStats& stats);
  // Draws `list` blended over the world already drawn: tested against its depth but never
  // writing it, both faces (world labels and particles).
  void drawOverWorld(const UiDrawList& list, const glm::mat4& viewProj, TextureCache& textures,
                     engine::World& world, FrameStats& stats);

 private:
  // The build of `variant`, made now if need be; null (said once in the log) when it does not build.
  gl::Program* program(int variant, engine::World* world, std::string* why = nullptr);

  bool desktop_ = false;
  gl::Program programs_[UiVariant::kCount];
  bool failed_[UiVariant::kCount] = {};
  gl::VertexArray vao_;
  gl::Buffer vertices_, indices_;
  gl::Texture font_;
};

}  // namespace render

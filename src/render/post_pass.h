// Where the world is drawn and how it reaches the window: straight into the window, into a
// multisampled target of the same size resolved at the end of the frame, or into a smaller
// target (the quality's scale) scaled up before world text and the HUD (which stay sharp). A GPU that cannot do one of them is
// said so in the log and the quality steps down.
#pragma once

#include <glm/glm.hpp>

#include "platform/world.h"
#include "render/gl_objects.h"
#include "render/quality.h"

namespace render {

class PostPass {
 public:
  explicit PostPass(bool desktop) : desktop_(desktop) {}

  // The framebuffer the world is drawn into for `quality`'s level, and its size.
  GLuint target(engine::World& world, glm::ivec2 drawable, QualityGovernor& quality, glm::ivec2& size);
  // After the world: a scaled-down world goes into the window, under the HUD.
  void afterWorld(engine::World& world, GLuint target, glm::ivec2 drawable, QualityGovernor& quality);
  // After the HUD: a multisampled frame is resolved into the window.
  void afterHud(engine::World& world, GLuint target, glm::ivec2 drawable, QualityGovernor& quality);

 private:
  // A colour and depth target to draw into offscreen, multisampled or not.
  struct Offscreen {
    gl::Framebuffer fbo;
    gl::Renderbuffer color, depth;
    glm::ivec2 size{0};
    int samples = 0;
    // Makes it `wanted` pixels with `wantedSamples` (0: none). False when this GPU cannot.
    bool ensure(glm::ivec2 wanted, int wantedSamples, GLenum colorFormat);
  };

  GLenum colorFormat();
  void present(engine::World& world, Offscreen& from, glm::ivec2 drawable, QualityGovernor& quality);

  bool desktop_;
  Offscreen msaa_, scaled_;
  GLenum windowFormat_ = 0;
};

}  // namespace render

#include "render/post_pass.h"

#include <algorithm>

namespace render {

bool PostPass::Offscreen::ensure(glm::ivec2 wanted, int wantedSamples, GLenum colorFormat) {
  // The colour format is not compared, because colorFormat() settles on one value and keeps it.
  if (fbo && size == wanted && samples == wantedSamples) return true;
  if (!fbo) {
    fbo = gl::Framebuffer::make();
    color = gl::Renderbuffer::make();
    depth = gl::Renderbuffer::make();
  }
  gl::BindRenderbuffer(GL_RENDERBUFFER, color.get());
  gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, colorFormat, wanted.x, wanted.y);
  gl::BindRenderbuffer(GL_RENDERBUFFER, depth.get());
  gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, GL_DEPTH_COMPONENT24, wanted.x, wanted.y);
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo.get());
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.get());
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.get());
  const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  size = wanted;
  samples = wantedSamples;
  // Clearing the whole struct drops the incomplete framebuffer; otherwise the size check at the
  // top would accept it on the next call.
  if (!ok) *this = {};
  return ok;
}

GLuint PostPass::target(engine::World& world, glm::ivec2 drawable, QualityGovernor& quality, glm::ivec2& size) {
  size = drawable;
  if (quality.level() == Level::Multisampled) {
    GLint maxSamples = 0;
    gl::GetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    if (maxSamples >= 2 && msaa_.ensure(drawable, std::min(4, static_cast<int>(maxSamples)), colorFormat())) {
      return msaa_.fbo.get();
    }
    world.log().write("renderer: no multisampled framebuffer on this GPU; drawing without");
    quality.noMultisampling();
    return 0;
  }
  if (quality.level() == Level::Scaled) {
    const glm::ivec2 small = glm::max(glm::ivec2(glm::vec2(drawable) * quality.scale() + 0.5f), glm::ivec2(1));
    if (scaled_.ensure(small, 0, colorFormat())) {
      size = small;
      return scaled_.fbo.get();
    }
    world.log().write("renderer: no offscreen framebuffer on this GPU; drawing the world at full resolution");
    quality = QualityGovernor(Quality::Medium);
  }
  return 0;
}

void PostPass::afterWorld(engine::World& world, GLuint target, glm::ivec2 drawable, QualityGovernor& quality) {
  if (target == 0 || target != scaled_.fbo.get()) return;
  present(world, scaled_, drawable, quality);
  // The world was drawn with the smaller viewport; the HUD needs the window's.
  gl::Viewport(0, 0, drawable.x, drawable.y);
}

void PostPass::afterHud(engine::World& world, GLuint target, glm::ivec2 drawable, QualityGovernor& quality) {
  if (target == 0 || target == scaled_.fbo.get()) return;
  present(world, msaa_, drawable, quality);
}

// GLES blits only between the same colour formats: the window's, with or without alpha.
GLenum PostPass::colorFormat() {
  if (windowFormat_) return windowFormat_;
  GLint alphaBits = 8;
  if (!desktop_) {
    gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
    gl::GetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_BACK, GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
  }
  windowFormat_ = alphaBits > 0 ? GL_RGBA8 : GL_RGB8;
  return windowFormat_;
}

// Copies the offscreen target into the window: a resolve, or a scale-up, filtered unless the
// quality has given that up. On a software rasteriser the scale-up is the per-pixel cost of a
// texture read over the whole window (about 4.5 ms filtered, 3 ms unfiltered at 720x1280 on
// two rasteriser threads), whatever the pass: a blit and a textured rectangle cost the same.
void PostPass::present(engine::World& world, Offscreen& from, glm::ivec2 drawable, QualityGovernor& quality) {
  for (int i = 0; i < 8 && gl::GetError() != GL_NO_ERROR; ++i) {
  }
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo.get());
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl::BlitFramebuffer(0, 0, from.size.x, from.size.y, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT,
                      from.size == drawable || !quality.filtered() ? GL_NEAREST : GL_LINEAR);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (gl::GetError() != GL_NO_ERROR) {
    world.log().write("renderer: this GPU cannot copy an offscreen frame into the window; drawing without");
    if (&from == &msaa_) quality.noMultisampling();
    else quality = QualityGovernor(Quality::Medium);
  }
}

}  // namespace render

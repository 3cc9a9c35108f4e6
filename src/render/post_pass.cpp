#include "render/post_pass.h"

#include <algorithm>

namespace render {

namespace {

// The world is drawn at this share of the window's resolution on the lowest quality.
constexpr float kLowScale = 0.75f;

// The scaled world over the whole window: one rectangle (which a software rasterizer fills
// on its quickest path), one filtered read a pixel.
const char* const kUpscaleVertex = R"(
out vec2 vUv;
void main() {
  vec2 p = vec2((gl_VertexID & 1) == 1 ? 1.0 : -1.0, gl_VertexID >= 2 ? 1.0 : -1.0);
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
}
)";

const char* const kUpscaleFragment = R"(
in vec2 vUv;
uniform sampler2D uWorld;
out vec4 fragColor;
void main() { fragColor = texture(uWorld, vUv); }
)";

}  // namespace

bool PostPass::Offscreen::ensure(glm::ivec2 wanted, int wantedSamples, GLenum colorFormat) {
  if (fbo && size == wanted && samples == wantedSamples) return true;
  if (!fbo) {
    fbo = gl::Framebuffer::make();
    depth = gl::Renderbuffer::make();
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo.get());
  if (wantedSamples > 0) {
    if (!color) color = gl::Renderbuffer::make();
    gl::BindRenderbuffer(GL_RENDERBUFFER, color.get());
    gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, colorFormat, wanted.x, wanted.y);
    gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color.get());
  } else {
    if (!texture) texture = gl::Texture::make();
    gl::BindTexture(GL_TEXTURE_2D, texture.get());
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, wanted.x, wanted.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::BindTexture(GL_TEXTURE_2D, 0);
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.get(), 0);
  }
  gl::BindRenderbuffer(GL_RENDERBUFFER, depth.get());
  gl::RenderbufferStorageMultisample(GL_RENDERBUFFER, wantedSamples, GL_DEPTH_COMPONENT24, wanted.x, wanted.y);
  gl::FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth.get());
  const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  size = wanted;
  samples = wantedSamples;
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
  if (quality.level() == Level::Scaled && !upscaleFailed_) {
    const glm::ivec2 small = glm::max(glm::ivec2(glm::vec2(drawable) * kLowScale + 0.5f), glm::ivec2(1));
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
  if (!scaleUp(drawable)) {
    world.log().write("renderer: this GPU cannot draw a scaled frame into the window; drawing without");
    upscaleFailed_ = true;
    quality = QualityGovernor(Quality::Medium);
  }
  gl::Viewport(0, 0, drawable.x, drawable.y);
}

void PostPass::afterHud(engine::World& world, GLuint target, glm::ivec2 drawable, QualityGovernor& quality) {
  if (target == 0 || target == scaled_.fbo.get()) return;
  resolve(world, drawable, quality);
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

// The multisampled frame into the window.
void PostPass::resolve(engine::World& world, glm::ivec2 drawable, QualityGovernor& quality) {
  for (int i = 0; i < 8 && gl::GetError() != GL_NO_ERROR; ++i) {
  }
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, msaa_.fbo.get());
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  gl::BlitFramebuffer(0, 0, msaa_.size.x, msaa_.size.y, 0, 0, drawable.x, drawable.y, GL_COLOR_BUFFER_BIT,
                      GL_NEAREST);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  if (gl::GetError() != GL_NO_ERROR) {
    world.log().write("renderer: this GPU cannot copy an offscreen frame into the window; drawing without");
    quality.noMultisampling();
  }
}

// The scaled world's texture drawn over the whole window. False when the program does not build
// or the draw fails.
bool PostPass::scaleUp(glm::ivec2 drawable) {
  if (!upscale_) {
    std::string why;
    upscale_ = gl::Program(gl::buildProgram(kUpscaleVertex, kUpscaleFragment, desktop_, &why));
    if (!upscale_) return false;
    empty_ = gl::VertexArray::make();
  }
  for (int i = 0; i < 8 && gl::GetError() != GL_NO_ERROR; ++i) {
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  gl::Viewport(0, 0, drawable.x, drawable.y);
  gl::Disable(GL_DEPTH_TEST);
  gl::Disable(GL_BLEND);
  gl::Disable(GL_CULL_FACE);
  gl::DepthMask(GL_FALSE);
  gl::UseProgram(upscale_.id());
  gl::Uniform1i(upscale_.at("uWorld"), 0);
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, scaled_.texture.get());
  gl::BindVertexArray(empty_.get());
  gl::DrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  gl::BindVertexArray(0);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  gl::DepthMask(GL_TRUE);
  return gl::GetError() == GL_NO_ERROR;
}

}  // namespace render

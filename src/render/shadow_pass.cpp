#include "render/shadow_pass.h"

#include <functional>
#include <glm/gtc/type_ptr.hpp>

#include "render/shaders.h"

namespace render {

namespace {

// The ground map's half-size copy, drawn: rectangles of the half map (in its clip space, which is
// the full map's too), each texel one bilinear tap at the corner of the four full-size texels it
// covers, which is their mean.
const char* const kHalfVertex = R"(
layout(location = 0) in vec2 aPosition;
out vec2 vUv;
void main() {
  vUv = aPosition * 0.5 + 0.5;
  gl_Position = vec4(aPosition, 0.0, 1.0);
}
)";

const char* const kHalfFragment = R"(
in vec2 vUv;
uniform sampler2D uFull;
out vec4 fragColor;
void main() { fragColor = texture(uFull, vUv); }
)";

// A depth texture for filtered compares (sampler2DShadow) and its framebuffer.
bool depthTarget(int size, gl::Texture& texture, gl::Framebuffer& fbo) {
  texture = gl::Texture::make();
  gl::BindTexture(GL_TEXTURE_2D, texture.get());
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // With compare mode on, a lookup returns the result of the test and not the depth: 1 where the
  // reference is no farther from the sun than the stored surface. Linear filtering then blends
  // four such results, which gives the soft edge.
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  fbo = gl::Framebuffer::make();
  gl::BindFramebuffer(GL_FRAMEBUFFER, fbo.get());
  gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture.get(), 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, so colour output and reads are switched off; some desktop GL
  // versions report the framebuffer incomplete otherwise.
  gl::DrawBuffers(1, &none);
  gl::ReadBuffer(GL_NONE);
  const bool ok = gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  return ok;
}

// The ground map: an RGBA8 texture, and a half-size one beside it, which is what the lit pass
// reads, each with its framebuffer. The half-size map is a texture of its own rather than a
// mipmap level: a plain bilinear lookup of a texture without levels is the cheapest there is on
// a software GPU (there a lookup of a chosen level cost several times as much).
bool groundTarget(int size, gl::Texture& texture, gl::Framebuffer& fbo, gl::Texture& halfTexture,
                  gl::Framebuffer& half) {
  bool ok = true;
  for (int level = 0; level < 2; ++level) {
    gl::Texture& t = level == 0 ? texture : halfTexture;
    gl::Framebuffer& target = level == 0 ? fbo : half;
    const int texels = size >> level;
    t = gl::Texture::make();
    gl::BindTexture(GL_TEXTURE_2D, t.get());
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texels, texels, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    target = gl::Framebuffer::make();
    gl::BindFramebuffer(GL_FRAMEBUFFER, target.get());
    gl::FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.get(), 0);
    ok = ok && gl::CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
  return ok;
}

// Uses whatever program, target and state the caller has bound, and hands drawBatch the shadow
// triangle counter.
void drawAll(const std::vector<Batch>& batches, const InstanceStream& instances, const MeshSet& meshes,
             FrameStats& stats) {
  for (const Batch& b : batches) drawBatch(meshes[b.mesh], instances, b, stats, stats.shadowTriangles);
}

}  // namespace

// The key is 16 floats per view followed by the instance floats, so two views take up the first
// 32. A freshly reset memo has an empty last_, which cannot equal such a key, so the next call
// reports a change. The range must lie inside data, with begin no greater than end.
bool ShadowPass::Memo::changed(std::initializer_list<glm::mat4> views, const std::vector<float>& data,
                               std::size_t begin, std::size_t end) {
  key_.clear();
  for (const glm::mat4& m : views) key_.insert(key_.end(), glm::value_ptr(m), glm::value_ptr(m) + 16);
  key_.insert(key_.end(), data.begin() + static_cast<std::ptrdiff_t>(begin),
              data.begin() + static_cast<std::ptrdiff_t>(end));
  if (key_ == last_) return false;
  // Swapping keeps both buffers' capacity for later calls; the old key left in key_ is cleared at
  // the start of the next one.
  std::swap(key_, last_);
  return true;
}

void ShadowPass::mark(const std::vector<glm::vec4>& areas, TileMask& mask) {
  mask.assign(kTiles * kTiles, false);
  for (const glm::vec4& a : areas) {
    // Clip space to tiles, a texel's filter reach wider on each side.
    const glm::vec2 lo = glm::floor((glm::vec2(a.x, a.y) * 0.5f + 0.5f) * float(kTiles) - 0.05f);
    const glm::vec2 hi = glm::floor((glm::vec2(a.z, a.w) * 0.5f + 0.5f) * float(kTiles) + 0.05f);
    if (hi.x < 0.0f || hi.y < 0.0f || lo.x >= kTiles || lo.y >= kTiles) continue;
    const glm::ivec2 from = glm::clamp(glm::ivec2(lo), 0, kTiles - 1), to = glm::clamp(glm::ivec2(hi), 0, kTiles - 1);
    for (int y = from.y; y <= to.y; ++y)
      for (int x = from.x; x <= to.x; ++x) mask[static_cast<std::size_t>(y * kTiles + x)] = true;
  }
}

void ShadowPass::runs(const TileMask* tiles, const std::function<void(glm::ivec4)>& run) {
  for (int y = 0; y < kTiles; ++y) {
    for (int x = 0; x < kTiles;) {
      const auto set = [&](int at) { return !tiles || (*tiles)[static_cast<std::size_t>(y * kTiles + at)]; };
      if (!set(x)) {
        ++x;
        continue;
      }
      int end = x;
      while (end < kTiles && set(end)) ++end;
      run({x, y, end, y + 1});
      x = end;
    }
  }
}

void ShadowPass::copyTiles(GLuint from, GLuint to, int size, const TileMask* tiles, GLbitfield what) {
  gl::BindFramebuffer(GL_READ_FRAMEBUFFER, from);
  gl::BindFramebuffer(GL_DRAW_FRAMEBUFFER, to);
  const int tile = size / kTiles;
  runs(tiles, [&](glm::ivec4 r) {
    const int x0 = r.x * tile, x1 = r.z == kTiles ? size : r.z * tile;
    const int y0 = r.y * tile, y1 = r.w == kTiles ? size : r.w * tile;
    gl::BlitFramebuffer(x0, y0, x1, y1, x0, y0, x1, y1, what, GL_NEAREST);
  });
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

void ShadowPass::makeHalf(const Target& target, const TileMask* tiles) {
  halfRects_.clear();
  runs(tiles, [&](glm::ivec4 r) {
    const glm::vec2 lo = glm::vec2(r.x, r.y) * (2.0f / kTiles) - 1.0f, hi = glm::vec2(r.z, r.w) * (2.0f / kTiles) - 1.0f;
    halfRects_.insert(halfRects_.end(), {lo.x, lo.y, hi.x, lo.y, hi.x, hi.y, lo.x, lo.y, hi.x, hi.y, lo.x, hi.y});
  });
  if (halfRects_.empty()) return;
  gl::BindFramebuffer(GL_FRAMEBUFFER, target.half.get());
  gl::Viewport(0, 0, kGroundSize / 2, kGroundSize / 2);
  gl::UseProgram(half_.id());
  gl::ActiveTexture(GL_TEXTURE0);
  gl::BindTexture(GL_TEXTURE_2D, target.texture.get());
  gl::BindVertexArray(halfVao_.get());
  gl::BindBuffer(GL_ARRAY_BUFFER, halfVertices_.get());
  gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(halfRects_.size() * sizeof(float)), halfRects_.data(),
                 GL_STREAM_DRAW);
  gl::DrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(halfRects_.size() / 2));
  gl::BindVertexArray(0);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  gl::BindFramebuffer(GL_FRAMEBUFFER, 0);
}

bool ShadowPass::init(bool desktop, std::string* error) {
  std::string why;
  const struct {
    gl::Program* program;
    const char *fragment, *defines, *name;
  } programs[] = {
      {&depthOnly_, shaders::kShadowFragment, "", "shadow"},
      {&contact_, shaders::kGroundMapFragment, "#define CONTACT\n", "contact"},
      {&sunOnGround_, shaders::kGroundMapFragment, "#define SUN_ON_GROUND\n", "ground shadow"},
      {&half_, kHalfFragment, "", "half ground map"},
  };
  for (const auto& p : programs) {
    const char* vertex = p.program == &half_ ? kHalfVertex : shaders::kShadowVertex;
    *p.program = gl::Program(gl::buildProgram(vertex, p.fragment, desktop, &why, p.defines));
    if (!*p.program) {
      if (error) *error = std::string(p.name) + " program: " + why;
      return false;
    }
  }
  gl::UseProgram(half_.id());
  gl::Uniform1i(half_.at("uFull"), 0);
  halfVao_ = gl::VertexArray::make();
  halfVertices_ = gl::Buffer::make();
  gl::BindVertexArray(halfVao_.get());
  gl::BindBuffer(GL_ARRAY_BUFFER, halfVertices_.get());
  gl::EnableVertexAttribArray(0);
  gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 2 * sizeof(float), nullptr);
  gl::BindVertexArray(0);
  if (!setSunSize(kSunSize)) {
    if (error) *error = "a depth-only framebuffer is not complete on this GPU";
    return false;
  }
  for (Target* t : {&stillGround_, &movingGround_}) {
    if (!groundTarget(kGroundSize, t->texture, t->fbo, t->halfTexture, t->half)) {
      if (error) *error = "a colour framebuffer is not complete on this GPU";
      return false;
    }
  }
  return true;
}

bool ShadowPass::setSunSize(int size) {
  sunSize_ = size;
  stillMemo_ = {};
  movingMemo_ = {};
  lastSun_.clear();
  lastGround_.clear();
  bool ok = true;
  for (Target* t : {&stillSun_, &movingSun_}) ok = depthTarget(sunSize_, t->texture, t->fbo) && ok;
  return ok;
}

void ShadowPass::draw(const Frame& frame, const InstanceStream& instances, const MeshSet& meshes, FrameStats& stats) {
  // Both faces draw, so open shapes (planes) cast too.
  gl::DepthMask(GL_TRUE);
  gl::Disable(GL_CULL_FACE);
  const std::vector<float>& data = instances.data();
  const auto views = {frame.lightViewProj, frame.ground.viewProj};
  const bool stillChanged = stillMemo_.changed(views, data, frame.stillBegin, frame.movingBegin);
  if (stillChanged) {
    drawSun(stillSun_, true, frame.still.sun, frame, instances, meshes, stats);
    drawGround(stillGround_, true, frame.still, frame, instances, meshes, stats, nullptr);
    stats.stillShadowsDrawn = true;
  }
  if (frame.moving.sun.empty() && frame.moving.contact.empty()) {
    sun_ = stillSun_.texture.get();
    ground_ = stillGround_.halfTexture.get();
    movingMemo_ = {};  // the moving maps are out of date from here on
    lastSun_.clear();
    lastGround_.clear();
    return;
  }
  const bool movingChanged = movingMemo_.changed(views, data, frame.movingBegin, data.size());
  if (stillChanged || movingChanged) {
    // Where the moving casters were last drawn and where they are now is copied again from
    // the still maps (all of them when those changed), then the casters drawn over it. Depth
    // and colour are copied as they are (same size and format): a plain copy on most GPUs.
    TileMask sunNow, groundNow;
    mark(frame.movingSunAreas, sunNow);
    mark(frame.movingGroundAreas, groundNow);
    const bool whole = stillChanged || lastSun_.size() != sunNow.size() || lastGround_.size() != groundNow.size();
    TileMask sunDirty = sunNow, groundDirty = groundNow;
    for (std::size_t i = 0; !whole && i < sunNow.size(); ++i) {
      sunDirty[i] = sunDirty[i] || lastSun_[i];
      groundDirty[i] = groundDirty[i] || lastGround_[i];
    }
    copyTiles(stillSun_.fbo.get(), movingSun_.fbo.get(), sunSize_, whole ? nullptr : &sunDirty, GL_DEPTH_BUFFER_BIT);
    drawSun(movingSun_, false, frame.moving.sun, frame, instances, meshes, stats);
    copyTiles(stillGround_.fbo.get(), movingGround_.fbo.get(), kGroundSize, whole ? nullptr : &groundDirty,
              GL_COLOR_BUFFER_BIT);
    drawGround(movingGround_, false, frame.moving, frame, instances, meshes, stats, whole ? nullptr : &groundDirty);
    lastSun_ = std::move(sunNow);
    lastGround_ = std::move(groundNow);
  }
  sun_ = movingSun_.texture.get();
  ground_ = movingGround_.halfTexture.get();
}

void ShadowPass::drawSun(const Target& target, bool clear, const std::vector<Batch>& casters, const Frame& frame,
                         const InstanceStream& instances, const MeshSet& meshes, FrameStats& stats) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, target.fbo.get());
  gl::Viewport(0, 0, sunSize_, sunSize_);
  gl::Enable(GL_DEPTH_TEST);
  // Clearing depth only works while depth writes are on, which draw() sees to beforehand.
  if (clear) gl::Clear(GL_DEPTH_BUFFER_BIT);
  gl::DepthFunc(GL_LEQUAL);
  // The offset fights acne.
  gl::Enable(GL_POLYGON_OFFSET_FILL);
  // Pushes stored depths away from the light, more on slopes; it is disabled again below so that
  // later draws are not shifted.
  gl::PolygonOffset(1.5f, 3.0f);
  gl::UseProgram(depthOnly_.id());
  gl::UniformMatrix4fv(depthOnly_.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(frame.lightViewProj));
  drawAll(casters, instances, meshes, stats);
  gl::Disable(GL_POLYGON_OFFSET_FILL);
}

// What rests on the floor, seen from below (each point takes the strongest contact shade over
// it), and every sun-shadow caster flattened onto the floor along the light. Its half-size
// copy is the soft version the lit pass reads.
void ShadowPass::drawGround(const Target& target, bool clear, const Frame::Casters& casters, const Frame& frame,
                            const InstanceStream& instances, const MeshSet& meshes, FrameStats& stats,
                            const TileMask* tiles) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, target.fbo.get());
  gl::Viewport(0, 0, kGroundSize, kGroundSize);
  if (clear) {
    gl::ClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT);
  }
  gl::Disable(GL_DEPTH_TEST);
  gl::Enable(GL_BLEND);
  gl::BlendEquation(GL_MAX);
  gl::ColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE);
  gl::UseProgram(contact_.id());
  gl::UniformMatrix4fv(contact_.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(frame.ground.viewProj));
  drawAll(casters.contact, instances, meshes, stats);
  gl::ColorMask(GL_FALSE, GL_TRUE, GL_FALSE, GL_FALSE);
  gl::UseProgram(sunOnGround_.id());
  gl::UniformMatrix4fv(sunOnGround_.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(frame.ground.viewProj));
  gl::Uniform3f(sunOnGround_.at("uLightDir"), frame.lightDir.x, frame.lightDir.y, frame.lightDir.z);
  drawAll(casters.sun, instances, meshes, stats);
  gl::ColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  gl::BlendEquation(GL_FUNC_ADD);
  gl::Disable(GL_BLEND);

  makeHalf(target, tiles);
  gl::Enable(GL_DEPTH_TEST);
}

}  // namespace render

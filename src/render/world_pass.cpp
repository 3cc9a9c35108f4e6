/*
 * Draws the lit world through a grid of shader variants, picked per batch by ground and pattern.
 * After a successful build, draw loads the frame's uniforms into every variant, then runs the
 * opaque batches, the sky and the blended batches between beginLit and endLit. drawOnTop repeats
 * that bracket but loads no uniforms, so it relies on a draw earlier in the same frame.
 * drawBatches serves all three lists and expects the depth test at GL_LEQUAL on entry.
 */
#include "render/world_pass.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>

#include "render/shaders.h"

namespace render {

namespace {

// Squaring stands in for the sRGB decode: 0.5 becomes 0.25, where the exact curve gives about
// 0.21.
glm::vec3 toLinear(glm::vec3 c) { return c * c; }

}  // namespace

bool WorldPass::build(bool desktop, bool oneSunTap, std::string* why) {
  if (!sky_.build(desktop, why)) return false;
  static constexpr const char* kGround[2] = {"", "#define GROUND\n"};
  // The order must match enum Pattern, since drawBatches uses its values as the second index of
  // lit_.
  static constexpr const char* kPatterns[kPatternCount] = {"", "#define TEXTURED\n", "#define TILES\n"};
  const std::string fragment = std::string(shaders::kVignette) + shaders::kMeshFragment;
  for (int g = 0; g < 2; ++g) {
    for (int p = 0; p < kPatternCount; ++p) {
      const std::string defines = std::string(kGround[g]) + kPatterns[p] + (oneSunTap ? "#define ONE_SUN_TAP\n" : "");
      gl::Program& program = lit_[g][p];
      program = gl::Program(gl::buildProgram(shaders::kMeshVertex, fragment.c_str(), desktop, why, defines.c_str()));
      if (!program) {
        *why = "lit program (" + defines + "): " + *why;
        return false;
      }
    }
  }
  return true;
}

// The state both lit draws start from: the frame's target, depth-tested, back faces culled,
// the sun's map on unit 1 and the ground map on unit 2.
void WorldPass::beginLit(const Frame& frame, GLuint sunMap, GLuint groundMap) {
  gl::BindFramebuffer(GL_FRAMEBUFFER, frame.target);
  gl::Viewport(0, 0, frame.size.x, frame.size.y);
  gl::Enable(GL_DEPTH_TEST);
  gl::DepthFunc(GL_LEQUAL);
  gl::Enable(GL_CULL_FACE);
  gl::CullFace(GL_BACK);
  gl::FrontFace(GL_CW);  // the view mirrors (see viewFor)
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, groundMap);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, sunMap);
}

// Leaves neither map bound, so a later pass can render into them without a feedback loop, and
// leaves unit 0 active.
void WorldPass::endLit() {
  gl::ActiveTexture(GL_TEXTURE2);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  gl::ActiveTexture(GL_TEXTURE1);
  gl::BindTexture(GL_TEXTURE_2D, 0);
  gl::ActiveTexture(GL_TEXTURE0);
}

void WorldPass::draw(const Frame& frame, const engine::Light* light, const InstanceStream& instances,
                     const MeshSet& meshes, const TextureCache& textures, GLuint sunMap, int sunSize,
                     GLuint groundMap, FrameStats& stats) {
  beginLit(frame, sunMap, groundMap);
  // Uniform values belong to a program object, so each variant needs its own copy; they survive
  // the program switches in drawBatches.
  for (auto& row : lit_) {
    for (gl::Program& p : row) setUniforms(p, frame, light, sunSize);
  }
  drawBatches(frame.opaque, instances, meshes, textures, stats);
  sky_.draw(frame);

  if (!frame.transparent.empty()) {
    gl::Enable(GL_BLEND);
    // Alpha takes GL_ONE as its source factor so an opaque target stays opaque: 0.5 over 1 gives
    // 0.5 + 1 * 0.5 = 1, not 0.75.
    gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended meshes are still tested against the opaque depth but write none, so one cannot cut
    // out another.
    gl::DepthMask(GL_FALSE);
    drawBatches(frame.transparent, instances, meshes, textures, stats);
    gl::DepthMask(GL_TRUE);
    gl::Disable(GL_BLEND);
  }
  endLit();
}

void WorldPass::drawOnTop(const Frame& frame, const InstanceStream& instances, const MeshSet& meshes,
                          const TextureCache& textures, GLuint sunMap, GLuint groundMap, FrameStats& stats) {
  if (frame.onTop.empty()) return;
  beginLit(frame, sunMap, groundMap);
  // glClear leaves the depth buffer alone while the depth mask is off.
  gl::DepthMask(GL_TRUE);
  gl::Clear(GL_DEPTH_BUFFER_BIT);
  gl::Enable(GL_BLEND);
  gl::BlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  drawBatches(frame.onTop, instances, meshes, textures, stats);
  gl::Disable(GL_BLEND);
  endLit();
}

void WorldPass::drawBatches(const std::vector<Batch>& batches, const InstanceStream& instances,
                            const MeshSet& meshes, const TextureCache& textures, FrameStats& stats) {
  // No built program has id 0, so the first batch always selects its own, whatever setUniforms
  // left current.
  GLuint bound = 0;
  bool ground = false;
  for (const Batch& b : batches) {
    if (b.ground != ground) {
      // The ground comes from its highest layer down: a lower layer at the same depth (far
      // off, where depth steps grow) stays under the one drawn over it.
      ground = b.ground;
      gl::DepthFunc(ground ? GL_LESS : GL_LEQUAL);
    }
    const Pattern pattern = b.texture == textures.white() ? kPlain : b.texture == textures.tiles() ? kTiles : kTextured;
    const GLuint program = lit_[b.ground ? 1 : 0][pattern].id();
    if (program != bound) {
      gl::UseProgram(program);
      bound = program;
    }
    if (pattern == kTextured) {
      gl::ActiveTexture(GL_TEXTURE0);
      gl::BindTexture(GL_TEXTURE_2D, b.texture);
    }
    drawBatch(meshes[b.mesh], instances, b, stats, stats.triangles);
  }
  // The next list starts with `ground` false and would not reset the test itself.
  if (ground) gl::DepthFunc(GL_LEQUAL);
}

// Every variant takes the same set.
void WorldPass::setUniforms(gl::Program& p, const Frame& frame, const engine::Light* light, int sunSize) {
  // glUniform calls write to the current program, so this comes first.
  gl::UseProgram(p.id());
  // Without a light, this default is used as linear, while the default ambient below is still
  // squared (0.55 becomes about 0.30).
  const glm::vec3 sunColor = light ? toLinear(light->color) * light->intensity : glm::vec3(1.0f, 0.93f, 0.8f);
  const glm::vec3 sky = toLinear(light ? light->ambient : glm::vec3(0.55f, 0.63f, 0.75f));
  // Scaled by 1.6 and clamped below: the default 0.55 becomes 0.88, and 0.625 or more gives full
  // strength.
  const float shadowStrength = light ? light->shadowStrength : 0.55f;
  const glm::vec3 lightDir = frame.lightDir;
  gl::UniformMatrix4fv(p.at("uViewProj"), 1, GL_FALSE, glm::value_ptr(frame.viewProj));
  gl::UniformMatrix4fv(p.at("uLightViewProj"), 1, GL_FALSE, glm::value_ptr(frame.lightViewProj));
  gl::UniformMatrix4fv(p.at("uGroundMatrix"), 1, GL_FALSE, glm::value_ptr(frame.ground.viewProj));
  gl::Uniform1f(p.at("uNormalOffset"), 0.02f);
  gl::Uniform1i(p.at("uAlbedo"), 0);
  gl::Uniform1i(p.at("uShadowMap"), 1);
  gl::Uniform1i(p.at("uGroundMap"), 2);
  // A step of 1.8 texels in texture coordinates, about 0.00088 for a 2048 map; `sunSize` must not
  // be 0.
  const float shadowStep = 1.8f / static_cast<float>(sunSize);
  gl::Uniform2f(p.at("uShadowTexel"), shadowStep, shadowStep);
  gl::Uniform3f(p.at("uLightDir"), lightDir.x, lightDir.y, lightDir.z);
  // Balanced so a lit floor shows about its own colour and shadowed parts turn sky blue.
  const glm::vec3 sun = sunColor * 0.95f;
  gl::Uniform3f(p.at("uLightColor"), sun.x, sun.y, sun.z);
  const glm::vec3 skyFill = sky * 1.05f;
  const glm::vec3 groundFill = sky * 1.05f * glm::vec3(0.80f, 0.76f, 0.72f);
  gl::Uniform3f(p.at("uSky"), skyFill.x, skyFill.y, skyFill.z);
  gl::Uniform3f(p.at("uGround"), groundFill.x, groundFill.y, groundFill.z);
  // Faces turned away are in shadow anyway; the shadow term fades in with the light so the
  // terminator stays soft.
  gl::Uniform1f(p.at("uShadowStrength"), std::clamp(shadowStrength * 1.6f, 0.0f, 1.0f));
  const glm::vec3 eye = frame.view.position;
  gl::Uniform3f(p.at("uCameraPos"), eye.x, eye.y, eye.z);
  const glm::vec3 fog = horizonColor(frame.clear);
  gl::Uniform3f(p.at("uFogColor"), fog.x, fog.y, fog.z);
  gl::Uniform2f(p.at("uViewport"), static_cast<float>(frame.size.x), static_cast<float>(frame.size.y));
  // A far plane of 100 gives 55 and 105; the floor of 1 keeps the two apart when it is 0. Unlike
  // `light`, the camera must not be null.
  const float fogEnd = std::max(frame.camera->farPlane, 1.0f);
  gl::Uniform2f(p.at("uFog"), fogEnd * 0.55f, fogEnd * 1.05f);
  gl::Uniform1f(p.at("uContactStrength"), 0.5f);
}

}  // namespace render

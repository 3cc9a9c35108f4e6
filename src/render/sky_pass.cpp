/*
 * Fills the background with one oversized triangle whose corners are turned into view rays by the
 * inverse view-projection matrix. build() must succeed before draw(), which takes its colours from
 * the frame's clear colour and expects the depth test to be on.
 */
#include "render/sky_pass.h"

#include <glm/gtc/type_ptr.hpp>

#include "render/shaders.h"

namespace render {

namespace {

// One triangle over the screen at the far plane; the view ray through each corner, unnormalised,
// interpolates exactly (it is linear in screen position).
const char* const kSkyVertex = R"(
uniform mat4 uInvViewProj;
uniform vec3 uEye;
out vec3 vRay;
void main() {
  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  vec4 far = uInvViewProj * vec4(p, 1.0, 1.0);
  vRay = far.xyz - uEye * far.w;
  gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The ray is normalised per pixel, since its interpolated length varies. The blend is halfway at
// an upward component of 0.275 and fully zenith from 0.55.
const char* const kSkyFragment = R"(
in vec3 vRay;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec2 uViewport;
out vec4 fragColor;
void main() {
  float up = normalize(vRay).y;
  // Soft at the horizon, deepening overhead; below it (past the ground's far edge) the haze.
  vec3 c = mix(uHorizon, uZenith, smoothstep(0.0, 0.55, up));
  fragColor = vec4(c * vignette(gl_FragCoord.xy / uViewport), 1.0);
}
)";

}  // namespace

// Keeps 45% of the clear colour: a red of 0.5 becomes about 0.76.
glm::vec3 horizonColor(glm::vec4 clear) { return glm::mix(glm::vec3(clear), glm::vec3(0.97f, 0.96f, 0.93f), 0.55f); }

// Unlike ShadowPass::init, this needs a non-null why, which it reads and extends on failure.
bool SkyPass::build(bool desktop, std::string* why) {
  // GLSL needs a function declared before its call, so vignette goes first.
  const std::string fragment = std::string(shaders::kVignette) + kSkyFragment;
  program_ = gl::Program(gl::buildProgram(kSkyVertex, fragment.c_str(), desktop, why));
  if (!program_) {
    *why = "sky program: " + *why;
    return false;
  }
  // Core profiles refuse to draw without a bound vertex array, even one with no attributes.
  empty_ = gl::VertexArray::make();
  return true;
}

void SkyPass::draw(const Frame& frame) {
  const glm::mat4 inverse = glm::inverse(frame.viewProj);
  const glm::vec3 eye = frame.view.position;
  const glm::vec3 zenith = glm::vec3(frame.clear) * glm::vec3(0.78f, 0.86f, 0.95f);
  const glm::vec3 horizon = horizonColor(frame.clear);
  gl::UseProgram(program_.id());
  gl::UniformMatrix4fv(program_.at("uInvViewProj"), 1, GL_FALSE, glm::value_ptr(inverse));
  gl::Uniform3f(program_.at("uEye"), eye.x, eye.y, eye.z);
  gl::Uniform3f(program_.at("uZenith"), zenith.x, zenith.y, zenith.z);
  gl::Uniform3f(program_.at("uHorizon"), horizon.x, horizon.y, horizon.z);
  gl::Uniform2f(program_.at("uViewport"), static_cast<float>(frame.size.x), static_cast<float>(frame.size.y));
  // The triangle sits at depth 1.0, so the depth function must accept equality with the cleared
  // depth, as GL_LEQUAL does.
  gl::DepthMask(GL_FALSE);
  gl::Disable(GL_CULL_FACE);
  gl::BindVertexArray(empty_.get());
  gl::DrawArrays(GL_TRIANGLES, 0, 3);
  gl::BindVertexArray(0);
  gl::Enable(GL_CULL_FACE);
  gl::DepthMask(GL_TRUE);
}

}  // namespace render

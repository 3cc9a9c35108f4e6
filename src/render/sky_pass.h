// The sky behind the world: a gradient from a pale, soft horizon up to the camera's clear
// colour deepening overhead, drawn after the opaque meshes only where nothing was drawn (at the
// far plane, depth-tested), so it costs nothing where the floor fills the screen. The lit pass
// fogs distant things towards the same horizon colour.
#pragma once

#include <glm/glm.hpp>
#include <string>

#include "render/frame.h"
#include "render/gl_objects.h"

namespace render {

// The colour at the horizon for a camera clearing to `clear`: what distant ground fades into.
glm::vec3 horizonColor(glm::vec4 clear);

class SkyPass {
 public:
  bool build(bool desktop, std::string* why);
  // Into the bound target, over the cleared pixels the opaque meshes left.
  void draw(const Frame& frame);

 private:
  gl::Program program_;
  gl::VertexArray empty_;  // the triangle comes from gl_VertexID
};

}  // namespace render

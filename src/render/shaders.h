// GLSL ES 3.00 bodies of the renderer's programs (gl::buildProgram adds the #version line):
// lit meshes with shadows (with a variant for the ground), the sun's depth pass, the ground
// map of contact and sun shadows, and the UI
// (sprites drawn as distance functions, SDF text). Written to the subset GLSL 3.30 core shares,
// for desktop contexts. Kept small: a weak GPU pays for every lookup on every pixel, and a
// software driver compiles them at start-up.
#pragma once

namespace render::shaders {

// `float vignette(vec2 uv)`: the soft darkening toward the screen's corners (uv 0..1 across
// the screen), shared by every program that draws the world's pixels.
extern const char* const kVignette;
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kShadowVertex;
extern const char* const kShadowFragment;
extern const char* const kGroundMapFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

}  // namespace render::shaders

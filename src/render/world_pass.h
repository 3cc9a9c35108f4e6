// The lit pass: the opaque meshes (objects before the ground, so the floor under them is never
// shaded), the sky where they left the screen empty, then the transparent ones back to front, lit by the sun with its shadow maps, the
// sky's fill and the fog.
#pragma once

#include <string>

#include "render/batches.h"
#include "render/frame.h"
#include "render/gl_objects.h"
#include "render/sky_pass.h"
#include "render/textures.h"

namespace render {

class WorldPass {
 public:
  // Every program variant; `oneSunTap` reads the sun map with one filtered tap (the lean
  // shadows of the lowest level). False with `why` set when this GPU cannot build them.
  bool build(bool desktop, bool oneSunTap, std::string* why);

  // Draws into the bound target; `sunMap` (of `sunSize` texels) and `groundMap` from the
  // shadow pass.
  void draw(const Frame& frame, const engine::Light* light, const InstanceStream& instances, const MeshSet& meshes,
            const TextureCache& textures, GLuint sunMap, int sunSize, GLuint groundMap, FrameStats& stats);
  // The meshes drawn on top (Frame::onTop), after everything else in the world, labels and
  // particles included: the depth buffer is cleared first, so they sort among themselves only.
  // Uses the uniforms set by draw() this frame.
  void drawOnTop(const Frame& frame, const InstanceStream& instances, const MeshSet& meshes,
                 const TextureCache& textures, GLuint sunMap, GLuint groundMap, FrameStats& stats);

 private:
  static void beginLit(const Frame& frame, GLuint sunMap, GLuint groundMap);
  static void endLit();
  // What colours a lit surface besides its instance colour: nothing, its texture, or the tile
  // pattern the shader works out itself.
  enum Pattern { kPlain, kTextured, kTiles, kPatternCount };

  void setUniforms(gl::Program& p, const Frame& frame, const engine::Light* light, int sunSize);
  void drawBatches(const std::vector<Batch>& batches, const InstanceStream& instances, const MeshSet& meshes,
                   const TextureCache& textures, FrameStats& stats);

  gl::Program lit_[2][kPatternCount];  // by [ground][pattern]
  SkyPass sky_;  // between the opaque meshes and the transparent ones
};

}  // namespace render

// The particles pass: every world emitter's particles (particle_quads.h), after the lit pass and
// before the world labels: over the geometry in front of them, never writing depth.
#pragma once

#include "render/frame.h"
#include "render/ui_draw.h"
#include "render/ui_painter.h"

namespace render {

class ParticlePass {
 public:
  void draw(const Frame& frame, const SceneView& scene, UiPainter& painter, TextureCache& textures, engine::World& world,
            FrameStats& stats);

 private:
  UiDrawList list_;
};

}  // namespace render

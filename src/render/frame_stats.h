// What a frame drew, counted by the passes as they go.
#pragma once

namespace render {

struct FrameStats {
  int drawCalls = 0;
  int meshInstances = 0;   // drawn in the main pass
  int shadowCasters = 0;   // drawn into the shadow map
  int uiQuads = 0;
  int triangles = 0;        // of meshes in the lit pass
  int shadowTriangles = 0;  // of meshes drawn into the shadow maps
  bool stillShadowsDrawn = false;  // the maps of what keeps still were drawn again
};

}  // namespace render

// What a frame drew, counted by the passes as they go.
#pragma once

namespace render {

struct FrameStats {
  int drawCalls = 0;
  int meshInstances = 0;   // drawn in the main pass
  int shadowCasters = 0;   // drawn into the shadow map
  int uiQuads = 0;
};

}  // namespace render

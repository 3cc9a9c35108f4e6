// The shadow maps, drawn before the world. The sun's depth map, for shadows on objects, covers
// the ground the camera sees (fitShadow): at the game camera about a texel per 2-3 cm, which
// the four-tap filter softens. The ground map covers the same ground from straight above: for
// every point of the floor how much it is shaded by what rests on it (contact, red) and by the
// sun's shadows (green); flat things on the floor read both in one lookup of its half-size
// copy, which gives the soft edge. Each map is redrawn only when what it shows changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "render/batches.h"
#include "render/frame.h"
#include "render/gl_objects.h"

namespace render {

class ShadowPass {
 public:
  static constexpr int kSunSize = 1024;
  static constexpr int kGroundSize = 512;

  // Programs and targets; false with `error` set when this GPU cannot have them.
  bool init(bool desktop, std::string* error);
  // The sun map's size: kSunSize, or half of it for lean shadows.
  bool setSunSize(int size);
  int sunSize() const { return sunSize_; }

  // What keeps still is drawn into maps of its own, again only when it or the view changed;
  // what moves is drawn every frame over a copy of them (when there is any).
  void draw(const Frame& frame, const InstanceStream& instances, const MeshSet& meshes, FrameStats& stats);

  // The maps this frame's lit pass reads.
  GLuint sunMap() const { return sun_; }
  GLuint groundMap() const { return ground_; }

 private:
  // What a map showed last time. It is not redrawn while it would show exactly the same: the
  // same views and the same instances in the same order.
  class Memo {
   public:
    // True, and remembered, when `views` or the instance floats in [begin, end) differ from
    // the last call's.
    bool changed(std::initializer_list<glm::mat4> views, const std::vector<float>& data, std::size_t begin,
                 std::size_t end);

   private:
    std::vector<float> key_, last_;
  };

  struct Target {
    gl::Texture texture;
    gl::Framebuffer fbo;
    // The ground maps: their half-size copy, the map the lit pass reads.
    gl::Texture halfTexture;
    gl::Framebuffer half;
  };

  // Which tiles of a map the moving casters cover, on a grid of kTiles x kTiles.
  static constexpr int kTiles = 16;
  using TileMask = std::vector<bool>;
  static void mark(const std::vector<glm::vec4>& areas, TileMask& mask);
  // The runs of set tiles along each row of `tiles` (every row whole when null), as tile
  // rectangles (x0, y0, x1, y1), x1 and y1 past the end.
  static void runs(const TileMask* tiles, const std::function<void(glm::ivec4)>& run);
  // Copies the tiles set in `tiles` (all of them when null) of one map of `size` texels into
  // another of the same size: the still map's tiles the moving casters covered last frame or
  // cover now into the moving map.
  static void copyTiles(GLuint from, GLuint to, int size, const TileMask* tiles, GLbitfield what);
  // Makes the tiles set in `tiles` (all when null) of a ground map's half-size copy again, each
  // texel the mean of four. Drawn, not blitted: a scaling blit cost several times as much on a
  // software GPU.
  void makeHalf(const Target& target, const TileMask* tiles);

  void drawSun(const Target& target, bool clear, const std::vector<Batch>& casters, const Frame& frame,
               const InstanceStream& instances, const MeshSet& meshes, FrameStats& stats);
  // Draws the casters into a ground map, then makes its half-size copy again where `tiles`
  // say (everywhere when null).
  void drawGround(const Target& target, bool clear, const Frame::Casters& casters, const Frame& frame,
                  const InstanceStream& instances, const MeshSet& meshes, FrameStats& stats, const TileMask* tiles);

  gl::Program depthOnly_, contact_, sunOnGround_, half_;
  gl::VertexArray halfVao_;
  gl::Buffer halfVertices_;
  std::vector<float> halfRects_;  // scratch: makeHalf's triangles
  // The maps of what keeps still, and the ones with what moves drawn over them.
  Target stillSun_, movingSun_, stillGround_, movingGround_;
  GLuint sun_ = 0, ground_ = 0;
  int sunSize_ = kSunSize;
  Memo stillMemo_, movingMemo_;
  // The tiles the moving maps' casters covered when last drawn; empty while the moving maps
  // are out of date (to be copied whole).
  TileMask lastSun_, lastGround_;
};

}  // namespace render

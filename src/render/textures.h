// The textures the passes sample, by name: resources/textures/<name>.png first, then the
// built-in patterns. Each is uploaded once with its mip levels, on first use.
#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "platform/world.h"
#include "render/gl_objects.h"
#include "render/images.h"

namespace render {

class TextureCache {
 public:
  // Makes the plain white texture; needs a current context.
  explicit TextureCache(std::filesystem::path resourceDir);

  // The texture of `name` ("" is white). A name that is neither a file nor a pattern is logged
  // once and drawn white.
  GLuint get(const std::string& name, engine::World& world, bool repeat);
  GLuint white() const { return white_.get(); }
  // The built-in "tiles", which the lit shader draws itself; 0 until first asked for.
  GLuint tiles() const { return tiles_; }

  // Uploads `img` with mip levels averaged here.
  static gl::Texture upload(const Image8& img, bool repeat);

 private:
  std::filesystem::path resourceDir_;
  gl::Texture white_;
  GLuint tiles_ = 0;
  std::map<std::string, gl::Texture, std::less<>> byName_;  // an empty handle: known missing
};

}  // namespace render

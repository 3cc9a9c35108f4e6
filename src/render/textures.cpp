/*
 * Resolves a texture name to a GL handle, uploading the image on first request and answering from
 * a map afterwards. An image, read from disk or built in, goes through upload, which fills level 0
 * and has halve make each smaller level from the one before. A failed name is stored as an empty
 * handle, so later requests get the white texture without trying again. Uploading needs a current
 * GL context.
 */
#include "render/textures.h"

#include <algorithm>

#include "platform/resources.h"

namespace render {

namespace {

// The next mip level: each texel the mean of the (up to) 2 x 2 it covers.
Image8 halve(const Image8& img) {
  Image8 out;
  out.width = std::max(1, img.width / 2);
  out.height = std::max(1, img.height / 2);
  out.rgba.resize(static_cast<std::size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // The clamp lets a side of one texel supply both samples: in a 4 x 1 image y0 and y1 are
      // both 0.
      const int x0 = std::min(2 * x, img.width - 1), x1 = std::min(2 * x + 1, img.width - 1);
      const int y0 = std::min(2 * y, img.height - 1), y1 = std::min(2 * y + 1, img.height - 1);
      for (int c = 0; c < 4; ++c) {
        const auto at = [&](int px, int py) {
          return static_cast<int>(img.rgba[(static_cast<std::size_t>(py) * img.width + px) * 4 + c]);
        };
        // The + 2 rounds to nearest instead of down: a sum of 7 gives 9 / 4 = 2, not 1.
        out.rgba[(static_cast<std::size_t>(y) * out.width + x) * 4 + c] =
            static_cast<std::uint8_t>((at(x0, y0) + at(x1, y0) + at(x0, y1) + at(x1, y1) + 2) / 4);
      }
    }
  }
  return out;
}

}  // namespace

TextureCache::TextureCache(std::filesystem::path resourceDir)
    : resourceDir_(std::move(resourceDir)), white_(upload(*builtinPattern("white"), false)) {}

gl::Texture TextureCache::upload(const Image8& img, bool repeat) {
  gl::Texture texture = gl::Texture::make();
  gl::BindTexture(GL_TEXTURE_2D, texture.get());
  // The mip levels are averaged here rather than by the driver: a software driver compiles a
  // blit program for that on first use, a good part of the time to the first frame.
  gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  Image8 level = img;
  // Runs until both sides are 1, since the mipmap filter below needs the full chain: 8 x 2 gives 4
  // x 1, 2 x 1, 1 x 1.
  for (int l = 1; level.width > 1 || level.height > 1; ++l) {
    level = halve(level);
    gl::TexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, level.width, level.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   level.rgba.data());
  }
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  return texture;
}

GLuint TextureCache::get(const std::string& name, engine::World& world, bool repeat) {
  if (name.empty()) return white();
  auto it = byName_.find(name);
  // The name alone is the key, so `repeat` has no effect once a name is stored.
  if (it != byName_.end()) return it->second ? it->second.get() : white();
  gl::Texture texture;
  const auto file = resourceDir_ / "textures" / (name + ".png");
  std::string error;
  if (engine::Resources::validTemplateName(name) && std::filesystem::exists(file)) {
    if (auto img = loadImage(file, &error)) texture = upload(*img, repeat);
    else world.log().write("renderer: " + error);
  } else if (auto pattern = builtinPattern(name)) {
    texture = upload(*pattern, true);
    if (name == "tiles") tiles_ = texture.get();
  } else {
    world.log().write("renderer: no texture \"" + name + "\" (no " + file.string() + " and no built-in pattern); drawn plain");
  }
  // Read before the move below hands the texture to the map.
  const GLuint id = texture.get();
  byName_.emplace(name, std::move(texture));
  return id ? id : white();
}

}  // namespace render

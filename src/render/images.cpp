#include "render/images.h"

#include <algorithm>
#include <cmath>
#include <stb_image.h>
#include <stb_image_write.h>

namespace render {

namespace {

constexpr int kSize = 256;

Image8 blank(std::uint8_t v) {
  Image8 img;
  img.width = img.height = kSize;
  img.rgba.assign(static_cast<std::size_t>(kSize * kSize * 4), v);
  return img;
}

void put(Image8& img, int x, int y, float value) {
  const auto v = static_cast<std::uint8_t>(std::clamp(value, 0.0f, 1.0f) * 255.0f + 0.5f);
  std::uint8_t* p = &img.rgba[static_cast<std::size_t>((y * img.width + x) * 4)];
  p[0] = p[1] = p[2] = v;
  p[3] = 255;
}

// A soft-edged band: 1 inside [a, b], fading over `soft` texels, periodic over kSize.
float band(float t, float a, float b, float soft) {
  const float inside = std::min(t - a, b - t);
  return std::clamp(inside / soft + 0.5f, 0.0f, 1.0f);
}

}  // namespace

std::optional<Image8> builtinPattern(std::string_view name) {
  if (name == "white" || name.empty()) return blank(255);
  Image8 img = blank(255);
  if (name == "belt") {
    // Eight slats along v (a belt scrolls its texture along v) with dark gaps and a faint
    // highlight on each slat's leading edge.
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float t = std::fmod(static_cast<float>(y), 32.0f);
        const float slat = band(t, 3.0f, 29.0f, 1.5f);
        const float lip = band(t, 3.0f, 7.0f, 1.0f) * 0.08f;
        put(img, x, y, 0.42f + 0.5f * slat + lip);
      }
    }
    return img;
  }
  if (name == "tiles") {
    // Two by two tiles per repeat, thin soft grout, every other tile a shade darker. The lit
    // shader draws the floor with its own copy of this pattern (tiles() in shaders.cpp): change
    // both together.
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float tx = std::fmod(static_cast<float>(x), 128.0f);
        const float ty = std::fmod(static_cast<float>(y), 128.0f);
        const float tile = band(tx, 2.0f, 126.0f, 1.5f) * band(ty, 2.0f, 126.0f, 1.5f);
        const bool odd = ((x / 128) + (y / 128)) % 2 == 1;
        put(img, x, y, 0.84f + 0.16f * tile - (odd ? 0.03f : 0.0f));
      }
    }
    return img;
  }
  if (name == "stripes") {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const float t = std::fmod(static_cast<float>(x), 64.0f);
        put(img, x, y, 0.55f + 0.45f * band(t, 0.0f, 32.0f, 1.5f) + 0.45f * band(t, 64.0f, 96.0f, 1.5f));
      }
    }
    return img;
  }
  if (name == "checker") {
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) put(img, x, y, ((x / 32) + (y / 32)) % 2 == 0 ? 1.0f : 0.6f);
    }
    return img;
  }
  return std::nullopt;
}

std::optional<Image8> loadImage(const std::filesystem::path& file, std::string* error) {
  int w = 0, h = 0, channels = 0;
  stbi_uc* data = stbi_load(file.string().c_str(), &w, &h, &channels, 4);
  if (!data) {
    if (error) *error = std::string("cannot read image ") + file.string() + ": " + stbi_failure_reason();
    return std::nullopt;
  }
  Image8 img;
  img.width = w;
  img.height = h;
  img.rgba.assign(data, data + static_cast<std::size_t>(w) * h * 4);
  stbi_image_free(data);
  return img;
}

bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* error) {
  if (width <= 0 || height <= 0 || rgb.size() < static_cast<std::size_t>(width) * height * 3) {
    if (error) *error = "no pixels to write";
    return false;
  }
  if (!stbi_write_png(file.string().c_str(), width, height, 3, rgb.data(), width * 3)) {
    if (error) *error = "cannot write " + file.string();
    return false;
  }
  return true;
}

}  // namespace render

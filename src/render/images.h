// Pixel images the renderer uploads as textures: the built-in procedural patterns (belt, tiles,
// stripes, checker, and a plain white one) and PNG files under resources/textures, read with
// stb_image. Also the PNG writer for screenshots. CPU only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace render {

struct Image8 {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // rows top to bottom
};

// A built-in pattern by name: "white", "belt" (conveyor slats along v), "tiles" (2 x 2 floor
// tiles with grout per repeat), "stripes" (bands across u), "checker". Greyscale-ish so the material colour
// tints them. nullopt for any other name.
std::optional<Image8> builtinPattern(std::string_view name);

// Reads a PNG (or any format stb_image knows) as RGBA; nullopt with `error` set on failure.
std::optional<Image8> loadImage(const std::filesystem::path& file, std::string* error);

// Writes RGB rows (top to bottom) as a PNG. False with `error` set on failure.
bool writePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& rgb,
              std::string* error);

}  // namespace render

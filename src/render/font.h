// The game's one font: a TrueType file (the shipped rounded sans) baked once into a signed
// distance field atlas with stb_truetype, so one atlas draws crisp text and outlines at any
// size, on the HUD and on world labels alike. Layout is plain CPU work and testable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <glm/glm.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/ui.h"

namespace render {

struct GlyphQuad {
  glm::vec2 min{0.0f}, max{0.0f};      // layout units, y up
  glm::vec2 uvMin{0.0f}, uvMax{0.0f};  // atlas coordinates (v down the atlas)
};

struct TextLayout {
  std::vector<GlyphQuad> quads;
  glm::vec2 size{0.0f};  // width of the widest line, height of the block (cap top to last baseline)
};

class Font {
 public:
  // The path of the font the game ships.
  static std::filesystem::path defaultPath(const std::filesystem::path& resourceDir);
  // The baked atlas comes from the file shipped beside the font (shippedAtlasPath) when it was
  // baked from the same font file with the same settings; else, with a cache folder, from there;
  // otherwise it is baked (the slow part of a start) and saved in the cache folder for the next
  // launch. An atlas file that cannot be read or written only costs the bake. Where the font
  // file is missing but its shipped atlas is there (the web page packs only the atlas), the
  // atlas is read as it is: there is no font to check it against or to bake from.
  static std::optional<Font> load(const std::filesystem::path& file, std::string* error,
                                  const std::filesystem::path& cacheDir = {});
  // The shipped atlas of a font file: the same name, ".atlas" for ".ttf".
  static std::filesystem::path shippedAtlasPath(const std::filesystem::path& fontFile);
  // Bakes the font and writes its shipped atlas (for the resources, after the font or the bake
  // changed).
  static bool bakeShippedAtlas(const std::filesystem::path& fontFile, std::string* error);

  // Lays out UTF-8 text at `size` units per em-height line, lines split at '\n'. The block is
  // centred vertically on y = 0 (between the cap top of the first line and the baseline of
  // the last); x = 0 is the left edge, the centre or the right edge by `align`. Characters the
  // atlas lacks draw as '?'.
  TextLayout layout(std::string_view text, float size, engine::TextAlign align) const;

  int atlasWidth() const { return atlasWidth_; }
  int atlasHeight() const { return atlasHeight_; }
  const std::vector<std::uint8_t>& atlas() const { return atlas_; }  // one byte per texel
  // How far one atlas texel moves the distance value (0..1 scale); 0.5 is the glyph edge.
  float distancePerTexel() const { return distancePerTexel_; }
  // Atlas texels per layout unit at the given text size.
  float texelsPerUnit(float size) const { return bakeSize_ / size; }

 private:
  struct Glyph {
    glm::vec2 offset{0.0f};  // top-left of the bitmap from the pen, atlas texels, y down
    glm::vec2 extent{0.0f};  // bitmap size in texels
    glm::vec2 uv{0.0f};      // top-left in the atlas, texels
    float advance = 0.0f;    // texels
  };
  const Glyph* glyph(std::uint32_t codepoint) const;
  static std::optional<Font> bake(const std::filesystem::path& file, const std::vector<std::uint8_t>& ttf,
                                  std::string* error);
  // `key` empty: an atlas of any font (one shipped without its font file).
  static std::optional<Font> readCache(const std::filesystem::path& file, std::optional<std::uint64_t> key);
  // `packed`: the texels as a PNG, for the shipped file.
  bool writeCache(const std::filesystem::path& file, std::uint64_t key, bool packed = false) const;

  std::unordered_map<std::uint32_t, Glyph> glyphs_;
  std::vector<std::uint8_t> atlas_;
  int atlasWidth_ = 0, atlasHeight_ = 0;
  float bakeSize_ = 48.0f;   // texels per line at bake time
  float ascent_ = 0.0f, capHeight_ = 0.0f, lineHeight_ = 0.0f;  // texels
  float distancePerTexel_ = 0.0f;
  std::unordered_map<std::uint64_t, float> kerning_;  // pair -> texels
};

}  // namespace render

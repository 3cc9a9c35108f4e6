#include "render/font.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

namespace render {

namespace {

constexpr int kPadding = 8;              // texels of distance field around each glyph
constexpr unsigned char kOnEdge = 128;
constexpr float kDistanceScale = 128.0f / kPadding;  // value units per texel

// Decodes one UTF-8 sequence; malformed bytes come out as U+FFFD, one byte at a time.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  if (extra < 0 || i + extra > s.size()) return 0xFFFD;
  std::uint32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

std::uint32_t readU32(const std::vector<std::uint8_t>& d, std::size_t at) {
  return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) | d[at + 3];
}

// stb_truetype trusts its input, so the table directory is checked first: a known signature
// and every table inside the file.
bool plausibleFont(const std::vector<std::uint8_t>& d) {
  if (d.size() < 12) return false;
  const std::uint32_t tag = readU32(d, 0);
  if (tag != 0x00010000u && tag != 0x74727565u /* true */ && tag != 0x4F54544Fu /* OTTO */) return false;
  const std::size_t tables = (std::size_t{d[4]} << 8) | d[5];
  if (tables == 0 || 12 + tables * 16 > d.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + i * 16;
    const std::uint64_t offset = readU32(d, entry + 8), length = readU32(d, entry + 12);
    if (offset + length > d.size()) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path Font::defaultPath(const std::filesystem::path& resourceDir) {
  return resourceDir / "fonts" / "Comfortaa-Bold.ttf";
}

std::optional<Font> Font::load(const std::filesystem::path& file, std::string* error) {
  Font font;
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      if (error) *error = "cannot open the font " + file.string();
      return std::nullopt;
    }
    font.ttf_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  stbtt_fontinfo info;
  if (!plausibleFont(font.ttf_) || !stbtt_InitFont(&info, font.ttf_.data(), 0)) {
    if (error) *error = "not a TrueType font: " + file.string();
    return std::nullopt;
  }
  const float scale = stbtt_ScaleForPixelHeight(&info, font.bakeSize_);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  font.ascent_ = ascent * scale;
  font.lineHeight_ = (ascent - descent + gap) * scale;
  int x0, y0, x1, y1;
  font.capHeight_ = stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1) ? y1 * scale : font.ascent_ * 0.7f;
  font.distancePerTexel_ = kDistanceScale / 255.0f;

  std::vector<std::uint32_t> codepoints;
  for (std::uint32_t c = 32; c < 127; ++c) codepoints.push_back(c);
  for (std::uint32_t c = 160; c < 256; ++c) codepoints.push_back(c);
  codepoints.push_back(0x2022);  // bullet
  codepoints.push_back(0x20AC);  // euro

  struct Baked {
    std::uint32_t cp;
    unsigned char* pixels;
    int w, h, xoff, yoff;
  };
  std::vector<Baked> baked;
  std::vector<stbrp_rect> rects;
  for (std::uint32_t cp : codepoints) {
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    if (index == 0 && cp != ' ') continue;
    Baked b{cp, nullptr, 0, 0, 0, 0};
    b.pixels = stbtt_GetGlyphSDF(&info, scale, index, kPadding, kOnEdge, kDistanceScale, &b.w, &b.h, &b.xoff, &b.yoff);
    int advance = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&info, index, &advance, &lsb);
    Glyph g;
    g.advance = advance * scale;
    g.offset = {static_cast<float>(b.xoff), static_cast<float>(b.yoff)};
    g.extent = {static_cast<float>(b.w), static_cast<float>(b.h)};
    font.glyphs_[cp] = g;
    stbrp_rect r{};
    r.id = static_cast<int>(baked.size());
    r.w = b.w + 1;
    r.h = b.h + 1;
    rects.push_back(r);
    baked.push_back(b);
  }
  font.atlasWidth_ = 1024;
  font.atlasHeight_ = 1024;
  std::vector<stbrp_node> nodes(static_cast<std::size_t>(font.atlasWidth_));
  stbrp_context pack;
  stbrp_init_target(&pack, font.atlasWidth_, font.atlasHeight_, nodes.data(), static_cast<int>(nodes.size()));
  const bool packed = stbrp_pack_rects(&pack, rects.data(), static_cast<int>(rects.size())) != 0;
  font.atlas_.assign(static_cast<std::size_t>(font.atlasWidth_ * font.atlasHeight_), 0);
  for (const stbrp_rect& r : rects) {
    Baked& b = baked[static_cast<std::size_t>(r.id)];
    if (r.was_packed && b.pixels) {
      for (int y = 0; y < b.h; ++y) {
        std::copy_n(b.pixels + y * b.w, b.w, &font.atlas_[static_cast<std::size_t>((r.y + y) * font.atlasWidth_ + r.x)]);
      }
      font.glyphs_[b.cp].uv = {static_cast<float>(r.x), static_cast<float>(r.y)};
    } else {
      font.glyphs_[b.cp].extent = glm::vec2(0.0f);  // an empty glyph (space) or one that did not fit
    }
    if (b.pixels) stbtt_FreeSDF(b.pixels, nullptr);
  }
  if (!packed) {
    if (error) *error = "the font atlas is too small for " + file.string();
    return std::nullopt;
  }
  // Kerning for the printable ASCII pairs, the ones labels and counters use.
  for (std::uint32_t a = 32; a < 127; ++a) {
    for (std::uint32_t b = 32; b < 127; ++b) {
      const int k = stbtt_GetCodepointKernAdvance(&info, static_cast<int>(a), static_cast<int>(b));
      if (k != 0) font.kerning_[pairKey(a, b)] = k * scale;
    }
  }
  return font;
}

const Font::Glyph* Font::glyph(std::uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find('?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

TextLayout Font::layout(std::string_view text, float size, engine::TextAlign align) const {
  TextLayout out;
  if (size <= 0.0f) return out;
  const float k = size / bakeSize_;  // layout units per texel
  struct Line {
    std::size_t first, count;
    float width;
  };
  std::vector<Line> lines;
  Line line{0, 0, 0.0f};
  float pen = 0.0f;
  std::uint32_t previous = 0;
  const float baselineStep = lineHeight_ * k;
  float baseline = 0.0f;  // first line's baseline at 0 for now; shifted at the end
  for (std::size_t i = 0; i < text.size();) {
    const std::uint32_t cp = nextCodepoint(text, i);
    if (cp == '\n') {
      line.width = pen;
      lines.push_back(line);
      line = {out.quads.size(), 0, 0.0f};
      pen = 0.0f;
      previous = 0;
      baseline -= baselineStep;
      continue;
    }
    if (cp == '\r') continue;
    const Glyph* g = glyph(cp);
    if (!g) continue;
    if (previous) {
      auto kern = kerning_.find(pairKey(previous, cp));
      if (kern != kerning_.end()) pen += kern->second * k;
    }
    if (g->extent.x > 0.0f) {
      GlyphQuad q;
      q.min = {pen + g->offset.x * k, baseline - (g->offset.y + g->extent.y) * k};
      q.max = {pen + (g->offset.x + g->extent.x) * k, baseline - g->offset.y * k};
      q.uvMin = g->uv / glm::vec2(atlasWidth_, atlasHeight_);
      q.uvMax = (g->uv + g->extent) / glm::vec2(atlasWidth_, atlasHeight_);
      out.quads.push_back(q);
      ++line.count;
    }
    pen += g->advance * k;
    previous = cp;
  }
  line.width = pen;
  lines.push_back(line);

  float widest = 0.0f;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  const float capTop = capHeight_ * k;
  const float blockHeight = capTop - baseline;  // baseline is the last line's (<= 0)
  const float shiftY = blockHeight * 0.5f - capTop;
  for (const Line& l : lines) {
    const float shiftX = align == engine::TextAlign::Left ? 0.0f
                         : align == engine::TextAlign::Center ? -l.width * 0.5f
                                                              : -l.width;
    for (std::size_t q = l.first; q < l.first + l.count; ++q) {
      out.quads[q].min += glm::vec2(shiftX, shiftY);
      out.quads[q].max += glm::vec2(shiftX, shiftY);
    }
  }
  out.size = {widest, blockHeight};
  return out;
}

}  // namespace render

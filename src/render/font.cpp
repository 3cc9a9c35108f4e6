/*
 * Turns a font file into a single-channel atlas of signed distance fields with metrics and
 * kerning, and places text with it. With the font file present, loading hashes it together with
 * the bake's settings, tries the atlas beside it, then the one in the cache folder, and bakes when
 * neither matches that hash. Reader and writer go through the same fields in the same order, so a
 * change to one needs the same change in the other. Glyph metrics stay in atlas texels at the bake
 * size; layout scales them to the size asked for.
 */
#include "render/font.h"

#include <stb_image.h>
#include <stb_image_write.h>
#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <system_error>

#include "platform/files.h"

namespace render {

namespace {

constexpr int kPadding = 8;              // texels of distance field around each glyph
constexpr unsigned char kOnEdge = 128;
// 128 / 8 = 16, so a value falls from 128 on the outline to 0 at 8 texels outside it, just where
// the padding ends.
constexpr float kDistanceScale = 128.0f / kPadding;  // value units per texel

// Decodes one UTF-8 sequence; malformed bytes come out as U+FFFD, one byte at a time.
std::uint32_t nextCodepoint(std::string_view s, std::size_t& i) {
  const auto b0 = static_cast<unsigned char>(s[i++]);
  if (b0 < 0x80) return b0;
  int extra = b0 >= 0xF0 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC0 ? 1 : -1;
  // `i` is already past the lead byte here, so a sequence cut off by the end of the text costs
  // only that byte.
  if (extra < 0 || i + extra > s.size()) return 0xFFFD;
  std::uint32_t cp = b0 & (0x3F >> extra);
  for (int k = 0; k < extra; ++k) {
    const auto b = static_cast<unsigned char>(s[i]);
    // The offending byte is not consumed but starts the next call, so a newline after a broken
    // sequence still ends the line.
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
    ++i;
  }
  return cp;
}

// The first character fills the upper half, so the order counts: 'A' before 'V' has another key
// than 'V' before 'A'.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b) { return (static_cast<std::uint64_t>(a) << 32) | b; }

// Font files store numbers high byte first. There is no bounds check here: the caller must know
// that `at + 3` lies inside the data.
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
  // The directory follows a 12-byte header and takes 16 bytes a table, so 10 tables need 172
  // bytes. The loop below relies on this when it reads the entries.
  if (tables == 0 || 12 + tables * 16 > d.size()) return false;
  for (std::size_t i = 0; i < tables; ++i) {
    const std::size_t entry = 12 + i * 16;
    // Held in 64 bits so that the sum of two large 32-bit values cannot wrap round to a small one
    // and pass the test.
    const std::uint64_t offset = readU32(d, entry + 8), length = readU32(d, entry + 12);
    if (offset + length > d.size()) return false;
  }
  return true;
}

// The font file's bytes, checked to look like a font.
bool readFont(const std::filesystem::path& file, std::vector<std::uint8_t>& ttf, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open the font " + file.string();
    return false;
  }
  ttf.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!plausibleFont(ttf)) {
    if (error) *error = "not a TrueType font: " + file.string();
    return false;
  }
  return true;
}

// The baked atlas: shipped beside the font (its texels as a greyscale PNG, for a small
// download) and kept in the data folder when that one is missing or was baked otherwise (its
// texels as they are). Either file is checked as hostile input: a wrong size, count, number,
// code point or glyph box means a new bake.
constexpr char kCacheMagic[8] = {'A', 'I', 'R', 'F', 'O', 'N', 'T', '1'};
constexpr char kPackedMagic[8] = {'A', 'I', 'R', 'F', 'O', 'N', 'T', 'P'};
// Part of the key: bumped whenever the bake (glyph set, sizes, field) changes.
constexpr std::uint64_t kBakeVersion = 2;
// Leaves room for the largest atlas as plain texels (4096 x 4096 is 16 MiB) and the most kerning
// pairs at 12 bytes each (12 MiB).
constexpr std::size_t kMaxCacheBytes = 32u << 20;
constexpr int kMaxAtlasSide = 4096;
constexpr std::uint32_t kMaxGlyphs = 4096;
constexpr std::uint32_t kMaxKerningPairs = 1u << 20;

// Passing an earlier result as `h` continues that hash, which is how cacheKey joins several blocks
// into one value.
std::uint64_t fnv1a(const std::uint8_t* data, std::size_t n, std::uint64_t h = 14695981039346656037ull) {
  for (std::size_t i = 0; i < n; ++i) h = (h ^ data[i]) * 1099511628211ull;
  return h;
}

// The characters baked (those the font has).
const std::vector<std::uint32_t>& bakedCodepoints() {
  // Must stay in ascending order, because isBaked searches it by halving. A character added or
  // removed also changes cacheKey, so older atlases stop matching.
  static const std::vector<std::uint32_t> list = [] {
    std::vector<std::uint32_t> c;
    for (std::uint32_t cp = 32; cp < 127; ++cp) c.push_back(cp);
    for (std::uint32_t cp = 160; cp < 256; ++cp) c.push_back(cp);
    c.push_back(0x2022);  // bullet
    c.push_back(0x20AC);  // euro
    c.push_back(0x2192);  // right arrow: a shop card's "now -> next"
    c.push_back(0x2212);  // minus: money paid out
    return c;
  }();
  return list;
}

// The font file, the bake's settings and its characters: an atlas made with any other is foreign.
std::uint64_t cacheKey(const std::vector<std::uint8_t>& ttf) {
  // All settings are widened to 64 bits, so the array has no padding bytes with stray contents
  // that would alter the hash. The scale is kept in thousandths: 16 becomes 16000.
  const std::uint64_t settings[] = {kBakeVersion, kPadding, kOnEdge, static_cast<std::uint64_t>(kDistanceScale * 1000)};
  std::uint64_t h = fnv1a(ttf.data(), ttf.size());
  h = fnv1a(reinterpret_cast<const std::uint8_t*>(settings), sizeof(settings), h);
  const std::vector<std::uint32_t>& cps = bakedCodepoints();
  return fnv1a(reinterpret_cast<const std::uint8_t*>(cps.data()), cps.size() * sizeof(std::uint32_t), h);
}

bool isBaked(std::uint32_t cp) {
  const std::vector<std::uint32_t>& cps = bakedCodepoints();
  return std::binary_search(cps.begin(), cps.end(), cp);
}

// Appends values as they lie in memory, in the machine's own byte order and with no gaps between
// them. Structs are written field by field, so their padding never reaches the file.
class ByteWriter {
 public:
  template <class T>
  void put(const T& v) {
    const auto* p = reinterpret_cast<const char*>(&v);
    out.append(p, sizeof(T));
  }
  std::string out;
};

class ByteReader {
 public:
  explicit ByteReader(std::string_view in) : in_(in) {}
  template <class T>
  bool get(T& v) {
    // `at_` advances only after this check passes, so it never exceeds the size and the
    // subtraction cannot wrap.
    if (in_.size() - at_ < sizeof(T)) return false;
    std::memcpy(&v, in_.data() + at_, sizeof(T));
    at_ += sizeof(T);
    return true;
  }
  // NaN has to be stopped here: comparisons with it are false, so it would slip through range
  // tests such as `extent.x < 0`.
  bool getFloat(float& v) { return get(v) && std::isfinite(v); }
  std::size_t left() const { return in_.size() - at_; }
  const char* here() const { return in_.data() + at_; }

 private:
  std::string_view in_;
  std::size_t at_ = 0;
};

}  // namespace

// Any failed check drops the half-filled font and returns nothing. Without a `key` the stored hash
// is read, to keep the position right, but not compared.
std::optional<Font> Font::readCache(const std::filesystem::path& file, std::optional<std::uint64_t> key) {
  const auto bytes = engine::readFileLimited(file, kMaxCacheBytes, nullptr);
  if (!bytes) return std::nullopt;
  ByteReader r(*bytes);
  char magic[8];
  std::uint64_t storedKey = 0;
  Font font;
  std::uint32_t glyphCount = 0, kernCount = 0;
  if (!r.get(magic)) return std::nullopt;
  const bool packed = std::memcmp(magic, kPackedMagic, sizeof magic) == 0;
  if ((!packed && std::memcmp(magic, kCacheMagic, sizeof magic) != 0) || !r.get(storedKey) ||
      (key && storedKey != *key))
    return std::nullopt;
  if (!r.get(font.atlasWidth_) || !r.get(font.atlasHeight_) || !r.getFloat(font.bakeSize_) ||
      !r.getFloat(font.ascent_) || !r.getFloat(font.capHeight_) || !r.getFloat(font.lineHeight_) ||
      !r.getFloat(font.distancePerTexel_) || !r.get(glyphCount) || !r.get(kernCount))
    return std::nullopt;
  if (font.atlasWidth_ < 1 || font.atlasWidth_ > kMaxAtlasSide || font.atlasHeight_ < 1 ||
      font.atlasHeight_ > kMaxAtlasSide || glyphCount > kMaxGlyphs || kernCount > kMaxKerningPairs ||
      !(font.bakeSize_ > 0.0f))
    return std::nullopt;
  const glm::vec2 atlas(font.atlasWidth_, font.atlasHeight_);
  for (std::uint32_t i = 0; i < glyphCount; ++i) {
    std::uint32_t cp = 0;
    Glyph g;
    if (!r.get(cp) || !isBaked(cp) || font.glyphs_.count(cp) || !r.getFloat(g.offset.x) || !r.getFloat(g.offset.y) || !r.getFloat(g.extent.x) ||
        !r.getFloat(g.extent.y) || !r.getFloat(g.uv.x) || !r.getFloat(g.uv.y) || !r.getFloat(g.advance))
      return std::nullopt;
    // Keeps every glyph box inside the atlas: in one 1024 wide, a box at 1000 with a width of 40
    // ends at 1040 and is refused.
    if (g.extent.x < 0.0f || g.extent.y < 0.0f || g.uv.x < 0.0f || g.uv.y < 0.0f || g.uv.x + g.extent.x > atlas.x ||
        g.uv.y + g.extent.y > atlas.y)
      return std::nullopt;
    font.glyphs_[cp] = g;
  }
  for (std::uint32_t i = 0; i < kernCount; ++i) {
    std::uint64_t pair = 0;
    float k = 0.0f;
    if (!r.get(pair) || !r.getFloat(k)) return std::nullopt;
    font.kerning_[pair] = k;
  }
  const auto texels = static_cast<std::size_t>(font.atlasWidth_) * static_cast<std::size_t>(font.atlasHeight_);
  const auto* here = reinterpret_cast<const std::uint8_t*>(r.here());
  if (packed) {
    int w = 0, h = 0, channels = 0;
    // The image header must agree with the sizes read above before anything is decoded, since the
    // copy below takes exactly `texels` bytes from the decoder's buffer. The length test comes
    // first because the decoder takes an int.
    if (r.left() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        !stbi_info_from_memory(here, static_cast<int>(r.left()), &w, &h, &channels) || w != font.atlasWidth_ ||
        h != font.atlasHeight_)
      return std::nullopt;
    stbi_uc* pixels = stbi_load_from_memory(here, static_cast<int>(r.left()), &w, &h, &channels, 1);
    if (!pixels) return std::nullopt;
    font.atlas_.assign(pixels, pixels + texels);
    stbi_image_free(pixels);
    return font;
  }
  // Plain texels must fill the rest of the file exactly, so a truncated file and one with extra
  // bytes are both refused.
  if (r.left() != texels) return std::nullopt;
  font.atlas_.assign(here, here + texels);
  return font;
}

bool Font::writeCache(const std::filesystem::path& file, std::uint64_t key, bool packed) const {
  ByteWriter w;
  // Both choices are arrays of the same type, so `put` receives all eight bytes and not a pointer
  // to them.
  w.put(packed ? kPackedMagic : kCacheMagic);
  w.put(key);
  w.put(atlasWidth_);
  w.put(atlasHeight_);
  for (float v : {bakeSize_, ascent_, capHeight_, lineHeight_, distancePerTexel_}) w.put(v);
  w.put(static_cast<std::uint32_t>(glyphs_.size()));
  w.put(static_cast<std::uint32_t>(kerning_.size()));
  for (const auto& [cp, g] : glyphs_) {
    w.put(cp);
    for (float v : {g.offset.x, g.offset.y, g.extent.x, g.extent.y, g.uv.x, g.uv.y, g.advance}) w.put(v);
  }
  for (const auto& [pair, k] : kerning_) {
    w.put(pair);
    w.put(k);
  }
  if (packed) {
    const auto append = [](void* out, void* data, int size) {
      static_cast<std::string*>(out)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
    };
    // The PNG goes straight after the header in the same string. The row stride equals the width
    // because a texel is one byte.
    if (!stbi_write_png_to_func(append, &w.out, atlasWidth_, atlasHeight_, 1, atlas_.data(), atlasWidth_))
      return false;
  } else {
    w.out.append(reinterpret_cast<const char*>(atlas_.data()), atlas_.size());
  }
  std::error_code ec;
  std::filesystem::create_directories(file.parent_path(), ec);
  engine::removeStaleTempFiles(file.parent_path());  // of a launch cut short while writing it
  return engine::atomicWriteFile(file, w.out, nullptr);
}

std::filesystem::path Font::defaultPath(const std::filesystem::path& resourceDir) {
  return resourceDir / "fonts" / "Comfortaa-Bold.ttf";
}

std::optional<Font> Font::load(const std::filesystem::path& file, std::string* error,
                               const std::filesystem::path& cacheDir) {
  std::error_code ec;
  const std::filesystem::path shipped = shippedAtlasPath(file);
  // With the font file gone there is nothing to hash, so the shipped atlas is accepted whatever
  // key it holds.
  if (!std::filesystem::exists(file, ec) && std::filesystem::exists(shipped, ec)) {
    if (auto font = readCache(shipped, std::nullopt)) return font;
    if (error) *error = "the font " + file.string() + " is missing and its atlas " + shipped.string() + " is broken";
    return std::nullopt;
  }
  std::vector<std::uint8_t> ttf;
  if (!readFont(file, ttf, error)) return std::nullopt;
  const std::uint64_t key = cacheKey(ttf);
  if (auto font = readCache(shipped, key)) return font;
  const std::filesystem::path cached =
      cacheDir.empty() ? std::filesystem::path() : cacheDir / ("font-" + file.stem().string() + ".atlas");
  if (!cached.empty()) {
    if (auto font = readCache(cached, key)) return font;
  }
  auto font = bake(file, ttf, error);
  // The result of the write is ignored: a font that could not be cached is still usable, and a
  // later load bakes again.
  if (font && !cached.empty()) font->writeCache(cached, key);
  return font;
}

std::filesystem::path Font::shippedAtlasPath(const std::filesystem::path& fontFile) {
  std::filesystem::path p = fontFile;
  return p.replace_extension(".atlas");
}

// Bakes and writes without looking at an existing atlas, using the same key that load computes
// from the same font file.
bool Font::bakeShippedAtlas(const std::filesystem::path& fontFile, std::string* error) {
  std::vector<std::uint8_t> ttf;
  if (!readFont(fontFile, ttf, error)) return false;
  auto font = bake(fontFile, ttf, error);
  if (!font) return false;
  if (!font->writeCache(shippedAtlasPath(fontFile), cacheKey(ttf), true)) {
    if (error) *error = "cannot write " + shippedAtlasPath(fontFile).string();
    return false;
  }
  return true;
}

std::optional<Font> Font::bake(const std::filesystem::path& file, const std::vector<std::uint8_t>& ttf,
                               std::string* error) {
  Font font;
  stbtt_fontinfo info;
  // `info` points into `ttf` and does not copy it, so the bytes must stay alive and unmoved
  // throughout the bake.
  if (!stbtt_InitFont(&info, ttf.data(), 0)) {
    if (error) *error = "not a TrueType font: " + file.string();
    return std::nullopt;
  }
  const float scale = stbtt_ScaleForPixelHeight(&info, font.bakeSize_);
  int ascent = 0, descent = 0, gap = 0;
  stbtt_GetFontVMetrics(&info, &ascent, &descent, &gap);
  font.ascent_ = ascent * scale;
  // Descent is negative below the baseline, so subtracting it adds its depth: 800 - (-200) + 0 is
  // 1000 font units before scaling.
  font.lineHeight_ = (ascent - descent + gap) * scale;
  int x0, y0, x1, y1;
  font.capHeight_ = stbtt_GetCodepointBox(&info, 'H', &x0, &y0, &x1, &y1) ? y1 * scale : font.ascent_ * 0.7f;
  // Expressed for a texel read as 0 to 1, hence the division by 255: about 0.063 for each texel of
  // distance.
  font.distancePerTexel_ = kDistanceScale / 255.0f;

  const std::vector<std::uint32_t>& codepoints = bakedCodepoints();

  struct Baked {
    std::uint32_t cp;
    unsigned char* pixels;
    int w, h, xoff, yoff;
  };
  std::vector<Baked> baked;
  std::vector<stbrp_rect> rects;
  for (std::uint32_t cp : codepoints) {
    const int index = stbtt_FindGlyphIndex(&info, static_cast<int>(cp));
    // Index 0 means the font lacks the character. It is left out, so glyph() falls back to '?';
    // the space is kept for its advance.
    if (index == 0 && cp != ' ') continue;
    Baked b{cp, nullptr, 0, 0, 0, 0};
    // For a glyph without an outline this returns null and the zeros set above remain as its size.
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
    // The extra column and row keep neighbours apart, so a sample between texels at a glyph's edge
    // does not mix in the next glyph.
    r.w = b.w + 1;
    r.h = b.h + 1;
    rects.push_back(r);
    baked.push_back(b);
  }
  font.atlasWidth_ = 1024;
  font.atlasHeight_ = 1024;
  // One node per atlas column lets the packer place rectangles to the exact texel.
  std::vector<stbrp_node> nodes(static_cast<std::size_t>(font.atlasWidth_));
  stbrp_context pack;
  stbrp_init_target(&pack, font.atlasWidth_, font.atlasHeight_, nodes.data(), static_cast<int>(nodes.size()));
  const bool packed = stbrp_pack_rects(&pack, rects.data(), static_cast<int>(rects.size())) != 0;
  // Zero is the value farthest outside an outline, so the gaps between glyphs read as empty.
  font.atlas_.assign(static_cast<std::size_t>(font.atlasWidth_ * font.atlasHeight_), 0);
  // Runs even when packing failed, because it also frees each glyph's pixels; the failure is
  // reported only afterwards.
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

// Null only when the font has neither the character nor '?'. The pointer refers to the font's own
// table, so it must not outlive the font.
const Font::Glyph* Font::glyph(std::uint32_t codepoint) const {
  auto it = glyphs_.find(codepoint);
  if (it != glyphs_.end()) return &it->second;
  it = glyphs_.find('?');
  return it == glyphs_.end() ? nullptr : &it->second;
}

// Works in two passes: glyphs are first placed from x = 0 with baselines stepping down from 0,
// then each line is shifted by its own width, which is known only once the line ends.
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
      // A line records its range of quads, not of characters, since spaces advance the pen without
      // adding a quad.
      line = {out.quads.size(), 0, 0.0f};
      pen = 0.0f;
      previous = 0;
      baseline -= baselineStep;
      continue;
    }
    if (cp == '\r') continue;
    const Glyph* g = glyph(cp);
    if (!g) continue;
    // Zero marks the start of a line, so no kerning is applied across a line break.
    if (previous) {
      auto kern = kerning_.find(pairKey(previous, cp));
      if (kern != kerning_.end()) pen += kern->second * k;
    }
    if (g->extent.x > 0.0f) {
      GlyphQuad q;
      // Atlas offsets grow downwards and layout upwards, so the sign flips and the box's lower
      // edge becomes the minimum. With offset -30, height 38 and k = 0.5, the quad spans from 4
      // below the baseline to 15 above it.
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
  // The last line has no newline to close it. Empty text therefore still gives one line, of width
  // 0 and one capital's height.
  lines.push_back(line);

  float widest = 0.0f;
  for (const Line& l : lines) widest = std::max(widest, l.width);
  const float capTop = capHeight_ * k;
  const float blockHeight = capTop - baseline;  // baseline is the last line's (<= 0)
  const float shiftY = blockHeight * 0.5f - capTop;
  for (const Line& l : lines) {
    // x = 0 is the left edge, middle or right edge of each line: a width of 40 shifts by 0, -20 or
    // -40.
    const float shiftX = align == engine::TextAlign::Left ? 0.0f
                         : align == engine::TextAlign::Center ? -l.width * 0.5f
                                                              : -l.width;
    for (std::size_t q = l.first; q < l.first + l.count; ++q) {
      out.quads[q].min += glm::vec2(shiftX, shiftY);
      out.quads[q].max += glm::vec2(shiftX, shiftY);
    }
  }
  // Measured from the top of the capitals to the last baseline, so descenders and the distance
  // field's padding reach outside this size.
  out.size = {widest, blockHeight};
  return out;
}

}  // namespace render

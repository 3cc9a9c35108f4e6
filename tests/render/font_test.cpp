#include "render/font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "support/scratch_folder.h"
#include "support/shipped_font.h"

namespace {

// font() dereferences an optional without checking it; SetUpTestSuite asserts once, before the
// first test, that it holds a font.
class RenderFont : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testing_support::shippedFont().font.has_value()) << testing_support::shippedFont().error;
  }
  const render::Font& font() const { return *testing_support::shippedFont().font; }

  // Returns the leftmost edge in x and the rightmost in y. A layout without quads gives back the
  // inverted start values, 1e9 and -1e9.
  static glm::vec2 spanX(const render::TextLayout& l) {
    glm::vec2 s(1e9f, -1e9f);
    for (const auto& q : l.quads) s = {std::min(s.x, q.min.x), std::max(s.y, q.max.x)};
    return s;
  }

};

}  // namespace

TEST_F(RenderFont, alignment_puts_the_line_left_of_centred_on_or_right_of_the_origin) {
  const auto left = font().layout("1000", 40.0f, engine::TextAlign::Left);
  const auto center = font().layout("1000", 40.0f, engine::TextAlign::Center);
  const auto right = font().layout("1000", 40.0f, engine::TextAlign::Right);
  ASSERT_EQ(left.quads.size(), 4u);
  // Quads carry the distance field's margin (8 atlas texels, 6.7 units at this size) plus the
  // glyphs' side bearings.
  EXPECT_NEAR(spanX(left).x, 0.0f, 8.0f);
  EXPECT_GT(spanX(left).y, 40.0f);
  // The two edges cancel out when the line is symmetric about the origin, so their sum is near 0.
  EXPECT_NEAR(spanX(center).x + spanX(center).y, 0.0f, 4.0f);
  EXPECT_NEAR(spanX(right).y, 0.0f, 8.0f);
  // Margins and bearings are the same in both layouts and drop out of the difference. What remains
  // is the line's width, hence the much tighter tolerance.
  EXPECT_NEAR(spanX(left).x - spanX(right).x, left.size.x, 0.01f);
  EXPECT_FLOAT_EQ(left.size.x, right.size.x);
}

TEST_F(RenderFont, lines_are_centred_vertically_and_grow_with_the_size) {
  const auto small = font().layout("Level1", 20.0f, engine::TextAlign::Left);
  const auto large = font().layout("Level1", 40.0f, engine::TextAlign::Left);
  EXPECT_NEAR(large.size.x, small.size.x * 2.0f, 0.5f);
  float top = -1e9f, bottom = 1e9f;
  for (const auto& q : large.quads) {
    top = std::max(top, q.max.y);
    bottom = std::min(bottom, q.min.y);
  }
  // The quads include the distance-field margin; their middle sits near 0.
  EXPECT_NEAR((top + bottom) * 0.5f, 0.0f, 6.0f);

  // Three characters and four make the 7 quads below; the line break itself gets none.
  const auto two = font().layout("3/8\n4/10", 30.0f, engine::TextAlign::Center);
  EXPECT_EQ(two.quads.size(), 7u);
  EXPECT_GT(two.size.y, 30.0f);  // two lines
  EXPECT_GT(two.quads.front().min.y, two.quads.back().min.y);  // the first line is on top
}

TEST_F(RenderFont, odd_input_lays_out_without_failing) {
  // No quads is the expected result for no text, for a size of zero and for text made only of
  // spaces.
  EXPECT_TRUE(font().layout("", 30.0f, engine::TextAlign::Center).quads.empty());
  EXPECT_TRUE(font().layout("abc", 0.0f, engine::TextAlign::Center).quads.empty());
  EXPECT_TRUE(font().layout("   ", 30.0f, engine::TextAlign::Center).quads.empty());
  // A character the atlas lacks draws as '?'; broken UTF-8 as well.
  EXPECT_EQ(font().layout("\xE2\x9C\x88", 30.0f, engine::TextAlign::Left).quads.size(), 1u);
  // The lone lead byte 0xC3 becomes one '?' after the 'a', which makes two quads. On the next line
  // the same byte with its continuation is a single é, so five bytes give four quads.
  EXPECT_EQ(font().layout("a\xC3", 30.0f, engine::TextAlign::Left).quads.size(), 2u);
  EXPECT_EQ(font().layout("caf\xC3\xA9", 30.0f, engine::TextAlign::Left).quads.size(), 4u);
}

TEST(RenderFontFile, a_missing_or_broken_font_is_a_clear_error) {
  std::string error;
  EXPECT_FALSE(render::Font::load("/nonexistent/font.ttf", &error));
  EXPECT_NE(error.find("/nonexistent/font.ttf"), std::string::npos) << error;
  // A text file that exists gets past opening, so the error has to come from the check of its
  // contents.
  const auto notFont = std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources" / "fonts" / "Comfortaa-OFL.txt";
  EXPECT_FALSE(render::Font::load(notFont, &error));
  EXPECT_NE(error.find("not a TrueType font"), std::string::npos) << error;
}

namespace {

std::filesystem::path shippedFontFile() {
  return render::Font::defaultPath(std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources");
}

// Same glyphs, same metrics, same atlas: layouts of a few strings and every texel agree.
void expectSameFont(const render::Font& a, const render::Font& b) {
  ASSERT_EQ(a.atlasWidth(), b.atlasWidth());
  ASSERT_EQ(a.atlasHeight(), b.atlasHeight());
  EXPECT_TRUE(a.atlas() == b.atlas());
  EXPECT_EQ(a.distancePerTexel(), b.distancePerTexel());
  // The strings take in kerning pairs such as AV, characters of two and three bytes, and a line
  // break. The literal is split before "5" because a hex escape would otherwise take that digit
  // in.
  for (const char* text : {"1000", "AVAWAY To", "caf\xC3\xA9 \xE2\x82\xAC" "5", "?\n!"}) {
    const auto la = a.layout(text, 30.0f, engine::TextAlign::Center);
    const auto lb = b.layout(text, 30.0f, engine::TextAlign::Center);
    // Has to stop the function on a mismatch, as the loop below indexes both lists by the length
    // of the first.
    ASSERT_EQ(la.quads.size(), lb.quads.size()) << text;
    EXPECT_EQ(la.size, lb.size) << text;
    for (std::size_t i = 0; i < la.quads.size(); ++i) {
      EXPECT_EQ(la.quads[i].min, lb.quads[i].min) << text;
      EXPECT_EQ(la.quads[i].uvMax, lb.quads[i].uvMax) << text;
    }
  }
}

// The shipped font alone in a folder of its own, without its shipped atlas beside it.
struct BareFont {
  // Declared before file, whose initializer uses it; members are initialized in order of
  // declaration.
  test_support::ScratchFolder folder;
  std::filesystem::path file = folder / "Comfortaa-Bold.ttf";
  BareFont() { std::filesystem::copy_file(shippedFontFile(), file); }
};

}  // namespace

TEST(RenderFontAtlas, the_shipped_atlas_is_what_a_bake_gives_and_is_read_instead_of_baking) {
  std::string error;
  BareFont bare;
  // Has to come before an atlas is written beside the copy, as this load must bake.
  auto baked = render::Font::load(bare.file, &error);
  ASSERT_TRUE(baked) << error;
  {
    SCOPED_TRACE("the shipped atlas no longer matches the font or its bake: run build/release/bake_font resources");
    expectSameFont(*testing_support::shippedFont().font, *baked);
  }
  // Read, not baked: a change in the file shows in the loaded font (a bake size of twice as
  // many texels a line lays out text half as large).
  std::string bytes = test_support::readBytes(render::Font::shippedAtlasPath(shippedFontFile()));
  // The bake size is the first float of the header, after magic (8), key (8), width (4) and height
  // (4): 8 + 8 + 4 + 4 = 24.
  constexpr std::size_t kBakeSize = 24;
  float bakeSize = 0.0f;
  std::memcpy(&bakeSize, bytes.data() + kBakeSize, sizeof bakeSize);
  bakeSize *= 2.0f;
  std::memcpy(bytes.data() + kBakeSize, &bakeSize, sizeof bakeSize);
  // From here on the copy has an atlas beside it, with a doubled bake size. A load that baked
  // again would give the full width and fail the check for half of it.
  test_support::writeBytes(render::Font::shippedAtlasPath(bare.file), bytes);
  auto read = render::Font::load(bare.file, &error);
  ASSERT_TRUE(read) << error;
  EXPECT_NEAR(read->layout("1000", 30.0f, engine::TextAlign::Left).size.x,
              baked->layout("1000", 30.0f, engine::TextAlign::Left).size.x * 0.5f, 0.01f);
}

TEST(RenderFontAtlas, without_its_font_file_the_shipped_atlas_is_read_alone) {
  // As the web page packs the font: the atlas, no font file beside it.
  test_support::ScratchFolder folder;
  const auto file = folder / "Comfortaa-Bold.ttf";
  const std::string good = test_support::readBytes(render::Font::shippedAtlasPath(shippedFontFile()));
  test_support::writeBytes(render::Font::shippedAtlasPath(file), good);
  std::string error;
  auto font = render::Font::load(file, &error);
  ASSERT_TRUE(font) << error;
  expectSameFont(*font, *testing_support::shippedFont().font);
  // Broken, there is nothing to bake from: an error that names both files.
  test_support::writeBytes(render::Font::shippedAtlasPath(file), good.substr(0, good.size() / 2));
  EXPECT_FALSE(render::Font::load(file, &error));
  EXPECT_NE(error.find(file.string()), std::string::npos) << error;
  EXPECT_NE(error.find(render::Font::shippedAtlasPath(file).string()), std::string::npos) << error;
}

TEST(RenderFontAtlas, a_broken_or_foreign_shipped_atlas_is_baked_instead) {
  std::string error;
  BareFont bare;
  auto baked = render::Font::load(bare.file, &error);
  ASSERT_TRUE(baked) << error;
  const std::string good = test_support::readBytes(render::Font::shippedAtlasPath(shippedFontFile()));
  // Patches four bytes in a copy, so good stays whole for the other rows.
  const auto withU32 = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, sizeof v);
    return b;
  };
  // Header as in the cache (below); the texels after the glyphs and pairs are a PNG.
  constexpr std::size_t kKey = 8, kWidth = 16, kFirstGlyph = 52;
  // The rows damage different parts: the length, the key, the picture's size, a glyph's code point
  // and the picture's data. The last row keeps the file's length and overwrites its final 2000
  // bytes.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short in the picture", good.substr(0, good.size() - 100)},
      {"another font or bake", withU32(kKey, 0x12345678u)},
      {"a picture of another size", withU32(kWidth, 512)},
      {"a character never baked", withU32(kFirstGlyph, 0x1F600u)},
      {"a picture that is not one", good.substr(0, good.size() - 2000) + std::string(2000, 'x')},
  };
  for (const auto& c : cases) {
    test_support::writeBytes(render::Font::shippedAtlasPath(bare.file), c.bytes);
    // Without a cache folder there is no other atlas to fall back on, so a rejected file leaves
    // only the bake.
    auto font = render::Font::load(bare.file, &error);
    ASSERT_TRUE(font) << c.what << ": " << error;
    expectSameFont(*font, *baked);
  }
}

TEST(RenderFontCache, a_later_load_reads_the_atlas_the_first_one_saved) {
  BareFont bare;
  test_support::ScratchFolder cache;
  std::string error;
  auto first = render::Font::load(bare.file, &error, cache.path());
  ASSERT_TRUE(first) << error;
  const auto file = cache / "font-Comfortaa-Bold.atlas";
  ASSERT_TRUE(std::filesystem::exists(file));
  expectSameFont(*first, *testing_support::shippedFont().font);

  // Read back, not baked again: a texel changed in the file shows in the loaded atlas.
  std::string bytes = test_support::readBytes(file);
  // The file ends with the atlas texels, so its last byte is the last texel. XOR with a nonzero
  // value is sure to change it and leaves the length alone.
  bytes.back() = static_cast<char>(bytes.back() ^ 0x5A);
  test_support::writeBytes(file, bytes);
  auto second = render::Font::load(bare.file, &error, cache.path());
  ASSERT_TRUE(second) << error;
  EXPECT_EQ(second->atlas().back(), static_cast<std::uint8_t>(first->atlas().back() ^ 0x5A));
}

TEST(RenderFontCache, a_broken_or_foreign_cache_is_baked_again_and_replaced) {
  BareFont bare;
  test_support::ScratchFolder cache;
  std::string error;
  // This load only serves to write a good cache file, which the rows below then damage.
  ASSERT_TRUE(render::Font::load(bare.file, &error, cache.path())) << error;
  const auto file = cache / "font-Comfortaa-Bold.atlas";
  const std::string good = test_support::readBytes(file);
  const auto withFloat = [&](std::size_t at, float v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, sizeof v);
    return b;
  };
  const auto withU32 = [&](std::size_t at, std::uint32_t v) {
    std::string b = good;
    std::memcpy(b.data() + at, &v, sizeof v);
    return b;
  };
  // Header: magic (8), key (8), width, height (4 + 4), five floats, glyph and pair counts; then
  // glyphs of a code point and seven floats (offset, extent, uv, advance).
  constexpr std::size_t kWidth = 16, kFirstFloat = 24, kGlyphCount = 44, kFirstGlyph = 52;
  // In the glyph rows, + 4 skips the code point. Four floats on, at 52 + 4 + 16 = 72, is the first
  // uv value; two floats on, at 64, is the first extent.
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 2)},
      {"one byte too many", good + "x"},
      {"another format", "NOTFONT!" + good.substr(8)},
      {"another font or bake", withU32(8, 0x12345678u)},
      {"a huge atlas", withU32(kWidth, 1u << 30)},
      {"no atlas", withU32(kWidth, 0)},
      {"a bake size that is not a number", withFloat(kFirstFloat, std::nanf(""))},
      {"more glyphs than any font", withU32(kGlyphCount, 0xFFFFFFFFu)},
      {"a glyph outside the atlas", withFloat(kFirstGlyph + 4 + 4 * 4, 5000.0f)},
      {"a glyph of negative size", withFloat(kFirstGlyph + 4 + 2 * 4, -3.0f)},
  };
  for (const auto& c : cases) {
    test_support::writeBytes(file, c.bytes);
    auto font = render::Font::load(bare.file, &error, cache.path());
    ASSERT_TRUE(font) << c.what << ": " << error;
    expectSameFont(*font, *testing_support::shippedFont().font);
    // The damaged file must also be replaced, so that the next load finds a whole one.
    EXPECT_EQ(test_support::readBytes(file).size(), good.size()) << c.what << ": written again";
  }
  // A cache folder that cannot hold the file: baked, and nothing else goes wrong.
  auto font = render::Font::load(bare.file, &error, file / "not-a-folder");
  // The folder asked for lies beneath a regular file, so it cannot be created; the load must still
  // return a font.
  ASSERT_TRUE(font) << error;
}

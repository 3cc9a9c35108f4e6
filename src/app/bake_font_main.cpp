// Bakes the shipped font atlas: `bake_font resources` writes resources/fonts/<font>.atlas, which
// the game then reads instead of baking the font on its first launch. Run it after changing the
// font or how it is baked (the font tests say when the shipped atlas no longer matches).
#include <cstdio>
#include <filesystem>
#include <string>

#include "render/font.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bake_font RESOURCE_DIR\n");
    return 2;
  }
  const std::filesystem::path font = render::Font::defaultPath(argv[1]);
  std::string error;
  if (!render::Font::bakeShippedAtlas(font, &error)) {
    std::fprintf(stderr, "bake_font: %s\n", error.c_str());
    return 1;
  }
  std::printf("%s\n", render::Font::shippedAtlasPath(font).string().c_str());
  return 0;
}

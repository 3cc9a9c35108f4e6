// The font the game ships, loaded once for the whole test program.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "render/font.h"

namespace testing_support {

struct ShippedFont {
  std::optional<render::Font> font;
  std::string error;
};

inline const ShippedFont& shippedFont() {
  static const ShippedFont loaded = [] {
    ShippedFont f;
    f.font = render::Font::load(render::Font::defaultPath(std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources"),
                                &f.error);
    return f;
  }();
  return loaded;
}

}  // namespace testing_support

// The game's subsystems as the source tree has them: the folders under src/ that hold a
// module.cpp. The build makes the module table from the same rule.
#pragma once

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace test {

inline std::vector<std::string> gameFolders() {
  namespace fs = std::filesystem;
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(fs::path(AIRPORT_SOURCE_DIR) / "src")) {
    if (e.is_directory() && fs::exists(e.path() / "module.cpp")) out.push_back(e.path().filename().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace test

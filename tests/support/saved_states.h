// Saved states of a level, written by the game itself, so a test of a late stretch of play starts
// where that stretch starts rather than playing everything before it. scripts/saved_states.sh lets
// the bot play a level and, as each zone named is unlocked, copies the store
// (airport --autoplay --save-after KEYS --saves DIR) to tests/data/saves/<level>/<zone key>/.
// Run it again when a level's zones change: the whole-airport test tells when they have.
#pragma once

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

namespace test_support {

// The folder of the state saved once `zone` (a save key, "ori2") was unlocked in `level`.
inline std::filesystem::path savedState(std::string_view level, std::string_view zone) {
  return std::filesystem::path(AIRPORT_SOURCE_DIR) / "tests" / "data" / "saves" / level / zone;
}

// Copies that state into a data folder (made if missing) for a game to start from. False when no
// such state is kept or it cannot be copied.
inline bool startFromSavedState(std::string_view level, std::string_view zone, const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  const auto from = savedState(level, zone) / "prefs.json";
  return !ec && std::filesystem::copy_file(from, dataDir / "prefs.json", std::filesystem::copy_options::overwrite_existing, ec) &&
         !ec;
}

// A saved store's contents: its "ints", "floats" and "strings".
inline nlohmann::json savedStore(const std::filesystem::path& folder) {
  std::ifstream in(folder / "prefs.json");
  return in ? nlohmann::json::parse(in, nullptr, false) : nlohmann::json();
}

// The keys a saved store holds, as "ints/Coin": two states of the same level at the same point
// hold the same keys, whatever their values.
inline std::set<std::string> savedKeys(const nlohmann::json& store) {
  std::set<std::string> out;
  if (!store.is_object()) return out;
  for (const char* table : {"ints", "floats", "strings"}) {
    const auto values = store.value(table, nlohmann::json::object());
    for (const auto& [key, value] : values.items()) out.insert(std::string(table) + "/" + key);
  }
  return out;
}

}  // namespace test_support

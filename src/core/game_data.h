// Saved data: typed access to the preferences store by the Prefs enumeration, and JSON save
// files (one record each) in the game's data folder, named by JsonName and an index.
#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "core/game_context.h"
#include "platform/json_input.h"

namespace game {

enum class Prefs { Level = 0 };
enum class JsonName { normal = 0, special = 1 };

const char* PrefsName(Prefs p);
const char* JsonNameText(JsonName n);

// The records meant for the save files; this game stores nothing in them yet.
struct NormalData {
  bool operator==(const NormalData&) const = default;
};
struct SpecialData {
  bool operator==(const SpecialData&) const = default;
};
inline void to_json(nlohmann::json& j, const NormalData&) { j = nlohmann::json::object(); }
inline void from_json(const nlohmann::json& j, NormalData&) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a save record must be a JSON object", &j);
}
inline void to_json(nlohmann::json& j, const SpecialData&) { j = nlohmann::json::object(); }
inline void from_json(const nlohmann::json& j, SpecialData&) {
  if (!j.is_object()) throw nlohmann::json::type_error::create(302, "a save record must be a JSON object", &j);
}

class GameData {
 public:
  // Lists and objects inside one another in a save file; a deeper file is not a record.
  static constexpr int kMaxRecordDepth = 32;

  static void SavaPrefs(Prefs prefs, int value);
  static void SavaPrefs(Prefs prefs, float value);
  static void SavaPrefs(Prefs prefs, const std::string& value);
  static int GetPrefs(Prefs prefs, int a);
  static float GetPrefs(Prefs prefs, float a);
  static std::string GetPrefs(Prefs prefs, const std::string& a);

  // "<data folder>/<name><index>.json"
  static std::filesystem::path SaveFilePath(JsonName jsonName, int indx);

  // The record in the save file, or nothing when the file is absent or is not a valid record
  // (that case is logged with the file's path; the file is left as it is).
  template <class T>
  static std::unique_ptr<T> LoadNormalData(JsonName jsonName, int indx = 0) {
    const auto path = SaveFilePath(jsonName, indx);
    auto& files = World().files();
    if (!files.exists(path)) return nullptr;
    auto text = files.readText(path);
    if (!text) {
      World().log().write("save file " + path.string() + " cannot be read: " + files.lastError());
      return nullptr;
    }
    std::string error;
    auto doc = engine::parseUntrustedJson(*text, kMaxRecordDepth, false, &error);
    try {
      if (doc) return std::make_unique<T>(doc->get<T>());
    } catch (const nlohmann::json::exception& e) {
      error = e.what();
    }
    World().log().write("save file " + path.string() + " is not a valid record: " + error);
    return nullptr;
  }

  template <class T>
  static void SaveNormalData(const T& normal, JsonName jsonName, int indx = 0) {
    const auto path = SaveFilePath(jsonName, indx);
    if (!World().files().writeText(path, nlohmann::json(normal).dump(4)))
      World().log().write("save file " + path.string() + " was not written: " + World().files().lastError());
  }
};

}  // namespace game

/*
 * Saves and reads single preferences under the text key of a Prefs value, and builds the paths of
 * the JSON save files. Everything but the two name lookups goes through World(), so
 * GameContext::world must be set first.
 */
#include "core/game_data.h"

namespace game {

const char* PrefsName(Prefs p) {
  switch (p) {
    case Prefs::Level:
      return "Level";
  }
  // Reached only by a value outside the enumeration; all such values would share this one key.
  return "?";
}

const char* JsonNameText(JsonName n) { return n == JsonName::normal ? "normal" : "special"; }

void GameData::SavaPrefs(Prefs prefs, int value) {
  World().prefs().setInt(PrefsName(prefs), value);
  World().prefs().flush();
}
void GameData::SavaPrefs(Prefs prefs, float value) {
  World().prefs().setFloat(PrefsName(prefs), value);
  World().prefs().flush();
}
void GameData::SavaPrefs(Prefs prefs, const std::string& value) {
  World().prefs().setString(PrefsName(prefs), value);
  World().prefs().flush();
}

int GameData::GetPrefs(Prefs prefs, int a) {
  auto& p = World().prefs();
  // A missing key gives back the caller's default without storing it, unlike GetOrCreateInt.
  return p.hasKey(PrefsName(prefs)) ? p.getInt(PrefsName(prefs)) : a;
}
float GameData::GetPrefs(Prefs prefs, float a) {
  auto& p = World().prefs();
  return p.hasKey(PrefsName(prefs)) ? p.getFloat(PrefsName(prefs)) : a;
}
std::string GameData::GetPrefs(Prefs prefs, const std::string& a) {
  auto& p = World().prefs();
  return p.hasKey(PrefsName(prefs)) ? p.getString(PrefsName(prefs)) : a;
}

std::filesystem::path GameData::SaveFilePath(JsonName jsonName, int indx) {
  // The index is always written, even 0: normal with 0 gives normal0.json.
  return World().files().dataPath() / (std::string(JsonNameText(jsonName)) + std::to_string(indx) + ".json");
}

}  // namespace game

// JSON that comes from outside the program (level files, saves, input scripts): parsing that
// never throws and refuses nesting too deep for the code that walks the value, and number
// conversions that refuse values their target type cannot hold. Only the JSON library's forward
// declarations come with it: a file that builds or walks values includes <nlohmann/json.hpp>.
#pragma once

#include <climits>
#include <cstddef>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

// Parses `text`. Nesting deeper than `maxDepth` levels of lists and objects is refused: copying,
// comparing and printing a value all recurse once per level. On failure: nullopt, and `error`
// says why (where the parser stopped, or the depth limit).
std::optional<nlohmann::json> parseUntrustedJson(std::string_view text, int maxDepth,
                                                 bool allowComments, std::string* error);

// Whether `s` is well-formed UTF-8 (no overlong forms, surrogates or code points past U+10FFFF),
// which JSON text must be.
bool validUtf8(std::string_view s);
// `s` if it is at most `limit` bytes long, else as much of it as fits with "..." after it, cut
// between characters (of valid UTF-8) rather than inside one.
std::string cutText(std::string_view s, std::size_t limit);

// The value of a JSON integer within [min, max]; nullopt for anything else (a fraction, a
// string, an integer out of range).
std::optional<long long> jsonInteger(const nlohmann::json& j, long long min = LLONG_MIN,
                                     long long max = LLONG_MAX);
inline std::optional<int> jsonInt(const nlohmann::json& j, int min = INT_MIN, int max = INT_MAX) {
  auto v = jsonInteger(j, min, max);
  return v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
}

// The float nearest to `d`; nullopt when `d` is not finite or lies beyond what a float can
// round to (a decimal slightly above FLT_MAX still means FLT_MAX).
std::optional<float> floatFromDouble(double d);
// A JSON number as a float, under the same rule.
std::optional<float> jsonFloat(const nlohmann::json& j);

std::optional<bool> jsonBool(const nlohmann::json& j);
std::optional<std::string> jsonString(const nlohmann::json& j);
// The elements of a list: its size (0 for anything else) and element i of a list.
bool jsonIsList(const nlohmann::json& j);
std::size_t jsonListSize(const nlohmann::json& j);
const nlohmann::json& jsonElement(const nlohmann::json& j, std::size_t i);

}  // namespace engine

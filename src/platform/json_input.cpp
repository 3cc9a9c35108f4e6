/*
 * Turns JSON text into a value under a nesting limit, then reads numbers, strings and flags out of
 * it with type and range checks. The library's event parser calls a handler, which counts open
 * containers and forwards each event to the library's own tree builder. Either the finished tree
 * comes back or nothing does. The helpers after it keep no state, and the converting ones answer
 * nullopt where a value does not fit the type asked for.
 */
#include "platform/json_input.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace engine {

namespace {

// Builds the value as the library's own parser does, counting the lists and objects open
// around each new one. (The library's callback parser would count them too, but it searches
// the whole enclosing list every time an object ends, which makes a list of N objects cost N².)
class DepthLimitedDom {
 public:
  using Json = nlohmann::json;
  // The false keeps the library's builder from throwing on parse errors. The builder writes
  // straight into `out`, which must outlive this object.
  DepthLimitedDom(Json& out, int maxDepth) : dom_(out, false), maxDepth_(maxDepth) {}

  bool null() { return dom_.null(); }
  bool boolean(bool v) { return dom_.boolean(v); }
  bool number_integer(Json::number_integer_t v) { return dom_.number_integer(v); }
  bool number_unsigned(Json::number_unsigned_t v) { return dom_.number_unsigned(v); }
  bool number_float(Json::number_float_t v, const Json::string_t& s) { return dom_.number_float(v, s); }
  bool string(Json::string_t& v) { return dom_.string(v); }
  bool binary(Json::binary_t& v) { return dom_.binary(v); }
  // open() runs first, so a refused object never reaches the builder, and the false result stops
  // the parser.
  bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
  bool key(Json::string_t& k) { return dom_.key(k); }
  bool end_object() {
    // Gives the level back, so siblings do not add up: with a limit of 2, [[],[]] counts 1, 2, 1,
    // 2, 1, 0 and passes.
    --depth_;
    return dom_.end_object();
  }
  bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
  bool end_array() {
    --depth_;
    return dom_.end_array();
  }
  // Parse errors, and numbers too large for a double.
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    error_ = e.what();
    return false;
  }

  const std::string& error() const { return error_; }

 private:
  bool open() {
    // The limit itself is allowed: with maxDepth 2, the third bracket of [[[ makes depth_ 3 and is
    // refused.
    if (++depth_ <= maxDepth_) return true;
    error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels (the limit)";
    return false;
  }

  nlohmann::detail::json_sax_dom_parser<Json> dom_;
  int maxDepth_;
  int depth_ = 0;
  std::string error_;
};

}  // namespace

std::optional<nlohmann::json> parseUntrustedJson(std::string_view text, int maxDepth,
                                                 bool allowComments, std::string* error) {
  nlohmann::json out;
  DepthLimitedDom sax(out, maxDepth);
  bool ok = false;
  try {
    // The true before allowComments makes the parse strict: anything but whitespace (or allowed
    // comments) after the value is an error.
    ok = nlohmann::json::sax_parse(text, &sax, nlohmann::json::input_format_t::json, true, allowComments);
  } catch (const nlohmann::json::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  // A failed parse can leave `out` half built, so it is returned only when the parser finished and
  // no error was noted.
  if (ok && sax.error().empty()) return out;
  if (error) *error = sax.error().empty() ? "not valid JSON" : sax.error();
  return std::nullopt;
}

// The lead byte gives the number of continuation bytes and the smallest code point that needs that
// length. For C3 A9, cp starts at 3 and becomes (3 << 6) | 0x29 = 0xE9, above the minimum of 0x80.
bool validUtf8(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    int more = 0;
    std::uint32_t cp = 0, min = 0;
    if (c < 0x80) {
      ++i;
      continue;
    } else if ((c & 0xE0) == 0xC0) {
      more = 1, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
      more = 2, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
      more = 3, cp = c & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // i + more is the index of the character's last byte, so a sequence cut short by the end of
    // the text fails before it is read.
    if (i + static_cast<std::size_t>(more) >= s.size()) return false;
    for (int k = 1; k <= more; ++k) {
      const auto d = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
      if ((d & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (d & 0x3F);
    }
    // C0 80 decodes to 0, below its minimum of 0x80, and is refused as overlong.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += static_cast<std::size_t>(more) + 1;
  }
  return true;
}

std::string cutText(std::string_view s, std::size_t limit) {
  if (s.size() <= limit) return std::string(s);
  // Leaves room for the dots: with a limit of 10, a 12-byte text keeps at most 7 bytes.
  std::size_t n = limit >= 3 ? limit - 3 : 0;
  // Back to the first byte of the character the cut would split.
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return std::string(s.substr(0, n)) + "...";
}

std::optional<long long> jsonInteger(const nlohmann::json& j, long long min, long long max) {
  long long v = 0;
  // Tested first because is_number_integer() is also true for unsigned values, and one above
  // LLONG_MAX would not survive the cast to signed.
  if (j.is_number_unsigned()) {
    const auto u = j.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
    v = static_cast<long long>(u);
  } else if (j.is_number_integer()) {
    v = j.get<long long>();
  } else {
    // A number written as 1.0 is stored as floating point and ends here too.
    return std::nullopt;
  }
  if (v < min || v > max) return std::nullopt;
  return v;
}

std::optional<float> floatFromDouble(double d) {
  if (!std::isfinite(d)) return std::nullopt;
  // Beyond FLT_MAX, round to nearest still gives FLT_MAX up to half a step above it (the half
  // step itself rounds to infinity, FLT_MAX being odd).
  const double limit = static_cast<double>(FLT_MAX) + std::ldexp(1.0, 103);
  if (std::fabs(d) >= limit) return std::nullopt;
  // Values between FLT_MAX and the limit are set by hand, since casting a double outside float's
  // range is undefined.
  if (std::fabs(d) > FLT_MAX) return d > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(d);
}

std::optional<float> jsonFloat(const nlohmann::json& j) {
  if (!j.is_number()) return std::nullopt;
  return floatFromDouble(j.get<double>());
}

std::optional<bool> jsonBool(const nlohmann::json& j) {
  return j.is_boolean() ? std::optional(j.get<bool>()) : std::nullopt;
}

std::optional<std::string> jsonString(const nlohmann::json& j) {
  return j.is_string() ? std::optional(j.get<std::string>()) : std::nullopt;
}

bool jsonIsList(const nlohmann::json& j) { return j.is_array(); }

std::size_t jsonListSize(const nlohmann::json& j) { return j.is_array() ? j.size() : 0; }

// `j` must be a list and `i` below jsonListSize(j), as operator[] does not check the index here.
// The reference is into `j` and lasts no longer than it.
const nlohmann::json& jsonElement(const nlohmann::json& j, std::size_t i) { return j[i]; }

}  // namespace engine

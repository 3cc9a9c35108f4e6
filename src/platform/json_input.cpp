#include "platform/json_input.h"

#include <cfloat>
#include <cmath>

namespace engine {

namespace {

struct TooDeep {};

}  // namespace

std::optional<nlohmann::json> parseUntrustedJson(std::string_view text, int maxDepth,
                                                 bool allowComments, std::string* error) {
  // The callback sees every list and object as it opens, with the number of levels around it.
  auto limit = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
    if ((event == nlohmann::json::parse_event_t::object_start ||
         event == nlohmann::json::parse_event_t::array_start) &&
        depth >= maxDepth) {
      throw TooDeep{};
    }
    return true;
  };
  try {
    return nlohmann::json::parse(text, limit, true, allowComments);
  } catch (const TooDeep&) {
    if (error) *error = "nested deeper than " + std::to_string(maxDepth) + " levels (the limit)";
  } catch (const nlohmann::json::exception& e) {
    // Parse errors, and numbers too large for a double.
    if (error) *error = e.what();
  }
  return std::nullopt;
}

std::optional<long long> jsonInteger(const nlohmann::json& j, long long min, long long max) {
  long long v = 0;
  if (j.is_number_unsigned()) {
    const auto u = j.get<unsigned long long>();
    if (u > static_cast<unsigned long long>(LLONG_MAX)) return std::nullopt;
    v = static_cast<long long>(u);
  } else if (j.is_number_integer()) {
    v = j.get<long long>();
  } else {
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
  if (std::fabs(d) > FLT_MAX) return d > 0 ? FLT_MAX : -FLT_MAX;
  return static_cast<float>(d);
}

std::optional<float> jsonFloat(const nlohmann::json& j) {
  if (!j.is_number()) return std::nullopt;
  return floatFromDouble(j.get<double>());
}

}  // namespace engine

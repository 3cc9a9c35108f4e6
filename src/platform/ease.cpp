#include "platform/ease.h"

#include <cctype>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

float evaluateEase(Ease ease, float t) {
  // Exact ends whatever the formula's rounding: a finished tween lands exactly on its end value.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  constexpr float kPi = glm::pi<float>();
  constexpr float kBack = 1.70158f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return t * t;
    case Ease::OutQuad:
      return t * (2.0f - t);
    case Ease::InOutQuad:
      return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
    case Ease::InCubic:
      return t * t * t;
    case Ease::OutCubic: {
      const float u = 1.0f - t;
      return 1.0f - u * u * u;
    }
    case Ease::InOutCubic: {
      if (t < 0.5f) return 4.0f * t * t * t;
      const float u = 2.0f - 2.0f * t;
      return 1.0f - u * u * u / 2.0f;
    }
    case Ease::InSine:
      return 1.0f - std::cos(t * kPi / 2.0f);
    case Ease::OutSine:
      return std::sin(t * kPi / 2.0f);
    case Ease::InOutSine:
      return (1.0f - std::cos(t * kPi)) / 2.0f;
    case Ease::InBack:
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case Ease::OutBack: {
      const float u = t - 1.0f;
      return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
    }
    case Ease::InOutBack: {
      constexpr float k = kBack * 1.525f;
      if (t < 0.5f) {
        const float u = 2.0f * t;
        return u * u * ((k + 1.0f) * u - k) / 2.0f;
      }
      const float u = 2.0f * t - 2.0f;
      return (u * u * ((k + 1.0f) * u + k) + 2.0f) / 2.0f;
    }
    case Ease::OutElastic:
      return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) +
             1.0f;
    case Ease::OutBounce: {
      constexpr float n = 7.5625f;
      constexpr float d = 2.75f;
      if (t < 1.0f / d) return n * t * t;
      if (t < 2.0f / d) {
        t -= 1.5f / d;
        return n * t * t + 0.75f;
      }
      if (t < 2.5f / d) {
        t -= 2.25f / d;
        return n * t * t + 0.9375f;
      }
      t -= 2.625f / d;
      return n * t * t + 0.984375f;
    }
  }
  return t;
}

namespace {

constexpr const char* kEaseNames[] = {
    "Linear",   "InQuad",    "OutQuad", "InOutQuad", "InCubic", "OutCubic",  "InOutCubic", "InSine",
    "OutSine", "InOutSine", "InBack",  "OutBack",   "InOutBack", "OutElastic", "OutBounce",
};
constexpr int kEaseCount = static_cast<int>(sizeof(kEaseNames) / sizeof(kEaseNames[0]));
static_assert(kEaseCount == static_cast<int>(Ease::OutBounce) + 1, "one name per ease");

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

Ease easeFromName(std::string_view name, bool* ok) {
  for (int i = 0; i < kEaseCount; ++i) {
    if (sameIgnoringCase(name, kEaseNames[i])) {
      if (ok) *ok = true;
      return static_cast<Ease>(i);
    }
  }
  if (ok) *ok = false;
  return Ease::OutQuad;
}

const char* easeName(Ease ease) {
  const int i = static_cast<int>(ease);
  return i >= 0 && i < kEaseCount ? kEaseNames[i] : "OutQuad";
}

}  // namespace engine

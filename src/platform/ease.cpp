#include "platform/ease.h"

#include <cctype>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace engine {

namespace {

// One ease's curve for t inside (0, 1), the ends handled by the callers. A template on the
// ease, so a loop over many values of one ease has the formula written into it.
template <Ease E>
inline float curve(float t) {
  constexpr float kPi = glm::pi<float>();
  constexpr float kBack = 1.70158f;
  if constexpr (E == Ease::Linear) {
    return t;
  } else if constexpr (E == Ease::InQuad) {
    return t * t;
  } else if constexpr (E == Ease::OutQuad) {
    return t * (2.0f - t);
  } else if constexpr (E == Ease::InOutQuad) {
    return t < 0.5f ? 2.0f * t * t : 1.0f - 2.0f * (1.0f - t) * (1.0f - t);
  } else if constexpr (E == Ease::InCubic) {
    return t * t * t;
  } else if constexpr (E == Ease::OutCubic) {
    const float u = 1.0f - t;
    return 1.0f - u * u * u;
  } else if constexpr (E == Ease::InOutCubic) {
    if (t < 0.5f) return 4.0f * t * t * t;
    const float u = 2.0f - 2.0f * t;
    return 1.0f - u * u * u / 2.0f;
  } else if constexpr (E == Ease::InSine) {
    return 1.0f - std::cos(t * kPi / 2.0f);
  } else if constexpr (E == Ease::OutSine) {
    return std::sin(t * kPi / 2.0f);
  } else if constexpr (E == Ease::InOutSine) {
    return (1.0f - std::cos(t * kPi)) / 2.0f;
  } else if constexpr (E == Ease::InBack) {
    return (kBack + 1.0f) * t * t * t - kBack * t * t;
  } else if constexpr (E == Ease::OutBack) {
    const float u = t - 1.0f;
    return 1.0f + (kBack + 1.0f) * u * u * u + kBack * u * u;
  } else if constexpr (E == Ease::InOutBack) {
    constexpr float k = kBack * 1.525f;
    if (t < 0.5f) {
      const float u = 2.0f * t;
      return u * u * ((k + 1.0f) * u - k) / 2.0f;
    }
    const float u = 2.0f * t - 2.0f;
    return (u * u * ((k + 1.0f) * u + k) + 2.0f) / 2.0f;
  } else if constexpr (E == Ease::OutElastic) {
    return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * (2.0f * kPi / 3.0f)) + 1.0f;
  } else {
    static_assert(E == Ease::OutBounce);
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

// Exact ends whatever the formula's rounding: a finished tween lands exactly on its end value.
template <Ease E>
inline float eased(float t) {
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  return curve<E>(t);
}

template <Ease E>
void easeAll(float* values, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) values[i] = eased<E>(values[i]);
}

// Calls f.template operator()<E>() for the ease `ease` names.
template <class F>
void withEase(Ease ease, F&& f) {
  switch (ease) {
    case Ease::Linear: return f.template operator()<Ease::Linear>();
    case Ease::InQuad: return f.template operator()<Ease::InQuad>();
    case Ease::OutQuad: return f.template operator()<Ease::OutQuad>();
    case Ease::InOutQuad: return f.template operator()<Ease::InOutQuad>();
    case Ease::InCubic: return f.template operator()<Ease::InCubic>();
    case Ease::OutCubic: return f.template operator()<Ease::OutCubic>();
    case Ease::InOutCubic: return f.template operator()<Ease::InOutCubic>();
    case Ease::InSine: return f.template operator()<Ease::InSine>();
    case Ease::OutSine: return f.template operator()<Ease::OutSine>();
    case Ease::InOutSine: return f.template operator()<Ease::InOutSine>();
    case Ease::InBack: return f.template operator()<Ease::InBack>();
    case Ease::OutBack: return f.template operator()<Ease::OutBack>();
    case Ease::InOutBack: return f.template operator()<Ease::InOutBack>();
    case Ease::OutElastic: return f.template operator()<Ease::OutElastic>();
    case Ease::OutBounce: return f.template operator()<Ease::OutBounce>();
  }
  f.template operator()<Ease::Linear>();  // not an ease: progress as it is
}

}  // namespace

float evaluateEase(Ease ease, float t) {
  float v = t;
  withEase(ease, [&]<Ease E>() { v = eased<E>(t); });
  return v;
}

void evaluateEase(Ease ease, float* values, std::size_t n) {
  withEase(ease, [&]<Ease E>() { easeAll<E>(values, n); });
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

// The ease curves as templates on the ease, for loops that play many values of one ease: the
// formula is then written into the loop instead of chosen per value. evaluateEase (ease.h) is
// the same curves chosen at run time.
#pragma once

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "platform/ease.h"

namespace engine::ease_curves {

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

}  // namespace engine::ease_curves

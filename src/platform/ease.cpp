/*
 * Chooses at run time among the compile-time curves of ease_curves.h, and converts between ease
 * names and values through one table indexed by enumerator value.
 */
#include "platform/ease.h"

#include <cctype>

#include "platform/ease_curves.h"

namespace engine {

float evaluateEase(Ease ease, float t) {
  float v = t;
  // withEase calls the lambda once whatever the value, a number outside the enum being played as
  // Linear, so v is overwritten with a clamped result.
  ease_curves::withEase(ease, [&]<Ease E>() { v = ease_curves::eased<E>(t); });
  return v;
}

namespace {

// Indexed by the enumerator's value, so the order must match Ease; the assert below checks only
// the count.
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

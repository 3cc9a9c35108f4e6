// The ease table: the named curves tweens play their progress along, and their level data names.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

enum class Ease : std::uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InSine,
  OutSine,
  InOutSine,
  InBack,
  OutBack,
  InOutBack,
  OutElastic,
  OutBounce,
};

// Eased progress for t in [0, 1] (t is clamped). Every ease gives exactly 0 at 0 and 1 at 1;
// the Back and Elastic eases overshoot in between.
float evaluateEase(Ease ease, float t);

// Level data names are the enumerator names ("OutQuad"); matching ignores case. An unknown name
// sets *ok to false and gives the default ease, OutQuad.
Ease easeFromName(std::string_view name, bool* ok = nullptr);
const char* easeName(Ease ease);

}  // namespace engine

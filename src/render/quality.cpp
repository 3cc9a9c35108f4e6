#include "render/quality.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr int kWarmupFrames = 10;
constexpr std::size_t kRunFrames = 30;
// Two lines with a band between them, so frames near either never flip the choice from one
// launch to the next: plain frames this quick try multisampling, this slow scale the world
// down, and between the two stay as they are. Multisampled frames slower than the middle give
// it up again.
constexpr float kQuickFrame = 1.0f / 70.0f;
constexpr float kSlowFrame = 1.0f / 40.0f;
constexpr float kMultisampleDear = 1.0f / 50.0f;
// Plain frames change level only after this many runs in a row on the same side.
constexpr int kRunsToChange = 2;

}  // namespace

QualityGovernor::QualityGovernor(Quality quality)
    : quality_(quality),
      level_(quality == Quality::High  ? Level::Multisampled
             : quality == Quality::Low ? Level::Scaled
                                       : Level::Plain) {}

void QualityGovernor::noMultisampling() {
  multisampleRuledOut_ = true;
  if (level_ == Level::Multisampled) level_ = Level::Plain;
}

std::optional<std::string> QualityGovernor::frame(float seconds) {
  if (quality_ != Quality::Auto || level_ == Level::Scaled) return std::nullopt;
  if (++warmup_ <= kWarmupFrames) return std::nullopt;
  run_.push_back(seconds);
  if (run_.size() < kRunFrames) return std::nullopt;
  const auto middle = run_.begin() + static_cast<std::ptrdiff_t>(kRunFrames / 2);
  std::nth_element(run_.begin(), middle, run_.end());
  const float median = *middle;
  run_.clear();
  const auto took = [median] {
    return "renderer: frames take " + std::to_string(std::lround(median * 1000.0f)) + " ms here; ";
  };
  if (level_ == Level::Multisampled) {
    if (median <= kMultisampleDear) return std::nullopt;
    level_ = Level::Plain;
    multisampleRuledOut_ = true;
    warmup_ = 0;
    streak_ = 0;
    return took() + "multisampling off";
  }
  const int side = median <= kQuickFrame && !multisampleRuledOut_ ? 1 : median > kSlowFrame ? -1 : 0;
  streak_ = side != 0 && (streak_ > 0) == (side > 0) ? streak_ + side : side;
  if (streak_ >= kRunsToChange) {
    level_ = Level::Multisampled;
    warmup_ = 0;  // the multisampled frames warm up too
    streak_ = 0;
  } else if (streak_ <= -kRunsToChange) {
    level_ = Level::Scaled;
    return took() + "drawing the world at a lower resolution";
  }
  return std::nullopt;
}

}  // namespace render

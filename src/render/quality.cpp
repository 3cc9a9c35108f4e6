#include "render/quality.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

constexpr int kWarmupFrames = 10;
constexpr std::size_t kRunFrames = 30;
constexpr float kQuickFrame = 1.0f / 50.0f;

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
  if (median <= kQuickFrame) {
    if (level_ == Level::Multisampled || multisampleRuledOut_) return std::nullopt;
    level_ = Level::Multisampled;
    warmup_ = 0;  // the multisampled frames warm up too
    return std::nullopt;
  }
  if (level_ == Level::Multisampled) {
    level_ = Level::Plain;
    multisampleRuledOut_ = true;
    warmup_ = 0;
    return took() + "multisampling off";
  }
  level_ = Level::Scaled;
  return took() + "drawing the world at a lower resolution";
}

}  // namespace render

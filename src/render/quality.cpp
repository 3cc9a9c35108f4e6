#include "render/quality.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace render {

namespace {

constexpr int kWarmupFrames = 10;
constexpr std::size_t kRunFrames = 30;
// A level changes only after this many runs in a row on the same side of its line.
constexpr int kRunsToChange = 2;

std::string ms(float seconds) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(seconds) * 1000.0);
  return text;
}

std::string percent(float scale) { return std::to_string(std::lround(scale * 100.0f)) + "%"; }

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
  // Medium and High stay as set; Low and Auto measure.
  if (quality_ == Quality::Medium || quality_ == Quality::High) return std::nullopt;
  if (++warmup_ <= kWarmupFrames) return std::nullopt;
  run_.push_back(seconds);
  if (run_.size() < kRunFrames) return std::nullopt;
  const auto middle = run_.begin() + static_cast<std::ptrdiff_t>(kRunFrames / 2);
  std::nth_element(run_.begin(), middle, run_.end());
  const float median = *middle;
  run_.clear();
  return change(median);
}

std::optional<std::string> QualityGovernor::change(float median) {
  const std::string took = "renderer: frames take " + ms(median) + " ms";
  // Counts runs in a row past a line: `side` > 0 under the quick line, < 0 over the slow one.
  const auto count = [this](int side) {
    streak_ = side != 0 && (streak_ > 0) == (side > 0) ? streak_ + side : side;
  };
  const auto changed = [this] {
    warmup_ = 0;  // the new level's frames warm up too
    streak_ = 0;
  };
  switch (level_) {
    case Level::Multisampled:
      if (median > kHighGoal) {
        level_ = Level::Plain;
        multisampleRuledOut_ = true;
        changed();
        return took + " at high, over its " + ms(kHighGoal) + " ms goal; medium from now on (multisampling off)";
      }
      if (saidHighHolds_) return std::nullopt;
      saidHighHolds_ = true;
      return took + " at high, within its " + ms(kHighGoal) + " ms goal; staying at high";
    case Level::Plain:
      count(median <= kTryHigh && !multisampleRuledOut_ ? 1 : median > kMediumGoal ? -1 : 0);
      if (streak_ >= kRunsToChange) {
        level_ = Level::Multisampled;
        changed();
        return took + " at medium, under " + ms(kTryHigh) + " ms; trying high (4x multisampling)";
      }
      if (streak_ <= -kRunsToChange) {
        level_ = Level::Scaled;
        step_ = 0;
        changed();
        return took + " at medium, over its " + ms(kMediumGoal) + " ms goal; low from now on, the world drawn at " +
               percent(scale()) + " resolution";
      }
      return std::nullopt;
    case Level::Scaled: {
      count(median <= kLowGoal * kRecover && step_ > 0 ? 1 : median > kLowGoal && step_ < kUnfilteredStep ? -1 : 0);
      // The quickest run of a slow streak sizes the step: the first frames of a launch or of a
      // new scale can be slow for reasons of their own (programs built as they are first used).
      quickestSlow_ = streak_ == -1 ? median : std::min(quickestSlow_, median);
      if (streak_ <= -kRunsToChange || streak_ >= kRunsToChange) {
        const bool lower = streak_ < 0;
        const std::string at = " at low (" + percent(scale()) + (filtered() ? "" : ", unfiltered") + ")";
        if (lower) {
          // As many steps as frames that shrank with the world's pixels would need: the fewest
          // that could hold the goal, at least one.
          const float now = scale(), measured = quickestSlow_;
          // The unfiltered step is never jumped into: the lowest scale is measured first.
          int steps = 1;
          while (step_ + steps < kScaleSteps) {
            const float next = kTopScale - static_cast<float>(step_ + steps) * kScaleStep;
            if (measured * (next * next) / (now * now) <= kLowGoal) break;
            ++steps;
          }
          step_ += steps;
        } else {
          step_ -= 1;
        }
        changed();
        return took + at + (lower ? ", over its " : ", well within its ") + ms(kLowGoal) +
               " ms goal; the world drawn at " + percent(scale()) + " resolution" +
               (filtered() ? "" : " and scaled up unfiltered");
      }
      return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace render

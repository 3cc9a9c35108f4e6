// Picks how frames are drawn from how long they take, for the automatic quality setting.
// Pure logic (no GL), so it is tested on its own.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace render {

// How the window draws. High multisamples (4x, resolved at the end of each frame) and reads the
// full sun shadow map with four taps; Medium draws straight at the window's resolution; Low
// draws the world at three quarters of it or less (down to 0.6 while frames stay slow) and
// scales it up, with world text and the HUD drawn sharp over it. Medium and Low read a
// half-size sun shadow map with one tap. Auto picks among them by measured frame time.
enum class Quality { Auto, Low, Medium, High };

// What a frame is drawn at.
enum class Level { Scaled, Plain, Multisampled };

// Auto starts plain, so the first frame is on screen soon. After a few frames to warm up,
// runs of 30 frames are measured by their median, and a level changes only after two runs in
// a row past its line: plain runs within kTryHigh try multisampling, which stays while its runs
// hold high's goal and is given up for good the first time one does not; plain runs over
// medium's goal scale the world down for good. A scaled world (auto or Low) lowers its scale
// while runs stay over low's goal and raises it a step again when they come well under it. Two
// slow runs in a row lower it by as many steps as the quicker of them asks when frames are taken
// to shrink with the world's pixels (which they never do faster), so a slow phone reaches the
// scale it can hold within a few runs rather than one step each two.
// Runs still over the goal at the lowest scale give up the scale-up's filtering, the step back
// up from there takes it again.
// Between the lines nothing changes, so frames near one of them settle the same way each time.
// Every change says in the log what it measured and what it chose. Medium and High stay as set.
class QualityGovernor {
 public:
  // The goals a level must hold (a run's median), and the line under which plain frames try
  // multisampling (which costs about twice as much on a weak GPU).
  static constexpr float kHighGoal = 0.025f;
  static constexpr float kMediumGoal = 0.015f;
  static constexpr float kLowGoal = 1.0f / 60.0f;
  static constexpr float kTryHigh = 1.0f / 90.0f;
  // A scaled world comes back up a step when runs take at most this share of low's goal.
  static constexpr float kRecover = 0.8f;
  static constexpr float kTopScale = 0.75f, kScaleStep = 0.05f;
  static constexpr int kScaleSteps = 3;  // down to 0.6
  // Past the lowest scale one economy is left: the scale-up without filtering, which costs a
  // software rasteriser about a third less (one texel read a pixel in place of four) and looks
  // a little rougher at the world's edges; world text and the HUD stay sharp.
  static constexpr int kUnfilteredStep = kScaleSteps + 1;

  explicit QualityGovernor(Quality quality = Quality::Auto);

  Level level() const { return level_; }
  // The share of the window's resolution the world is drawn at: 1, or kTopScale down to
  // kTopScale - kScaleSteps * kScaleStep when scaled.
  float scale() const {
    return level_ == Level::Scaled ? kTopScale - static_cast<float>(std::min(step_, kScaleSteps)) * kScaleStep : 1.0f;
  }
  // Whether the scaled world is scaled up filtered (false only past the lowest scale).
  bool filtered() const { return level_ != Level::Scaled || step_ < kUnfilteredStep; }
  // Takes the time since the last frame. Returns a line for the log when the level or the
  // scale changed (or multisampling proved it holds its goal).
  std::optional<std::string> frame(float seconds);
  // The GPU cannot multisample: plain from now on, and multisampling never tried again.
  void noMultisampling();

 private:
  std::optional<std::string> change(float median);

  Quality quality_;
  Level level_;
  int step_ = 0;  // scale steps below kTopScale, then kUnfilteredStep
  bool multisampleRuledOut_ = false;
  bool saidHighHolds_ = false;
  int warmup_ = 0;
  int streak_ = 0;  // runs in a row past a line: > 0 quick, < 0 slow
  float quickestSlow_ = 0.0f;  // the lowest median of the scaled level's slow streak
  std::vector<float> run_;
};

}  // namespace render

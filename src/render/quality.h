// Picks how frames are drawn from how long they take, for the automatic quality setting.
// Pure logic (no GL), so it is tested on its own.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace render {

// How the window draws. High multisamples (4x, resolved at the end of each frame); Medium draws
// straight at the window's resolution; Low draws the world at three quarters of it and scales
// it up, with the HUD still sharp on top, and reads a half-size sun shadow map. Auto picks among
// them by measured frame time.
enum class Quality { Auto, Low, Medium, High };

// What a frame is drawn at.
enum class Level { Scaled, Plain, Multisampled };

// Auto starts plain, so the first frame is on screen soon. After a few frames to warm up,
// runs of 30 frames are measured by their median. Two plain runs in a row of 1/70 s or less
// turn multisampling on; a multisampled run slower than 1/50 s turns it off for good; two plain
// runs in a row slower than 1/40 s scale the world down for good. Between those lines nothing
// changes, so a machine whose frames sit near one of them settles the same way every time.
// A fixed quality stays where it was set.
class QualityGovernor {
 public:
  explicit QualityGovernor(Quality quality = Quality::Auto);

  Level level() const { return level_; }
  // Takes the time since the last frame. Returns a line for the log when the level changed.
  std::optional<std::string> frame(float seconds);
  // The GPU cannot multisample: plain from now on, and multisampling never tried again.
  void noMultisampling();

 private:
  Quality quality_;
  Level level_;
  bool multisampleRuledOut_ = false;
  int warmup_ = 0;
  int streak_ = 0;  // runs in a row past a line: > 0 quick, < 0 slow
  std::vector<float> run_;
};

}  // namespace render

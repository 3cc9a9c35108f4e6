// The game loop as a per-frame callback that any host drives: the desktop host calls it from its
// own blocking loop, the web host from the browser's animation frames. A host only gathers
// events into a LiveInput, reads its clock and its drawable size, calls frame() and presents.
#pragma once

#include <filesystem>
#include <glm/glm.hpp>
#include <map>

#include "platform/input.h"
#include "platform/world.h"

namespace render {
class Renderer;
}

namespace host {

// The world's input source while a host runs: a recorded script's events (an --input file)
// first, then whatever the host gathered since the last frame.
class LiveInput : public engine::InputSource {
 public:
  explicit LiveInput(engine::InputSource* recorded = nullptr) : recorded_(recorded) {}

  // Where the host puts its events; emptied by every poll.
  engine::InputFrame& pending() { return pending_; }
  void poll(int frame, engine::InputFrame& out) override;

  // The game's small finger id (lowest free first) for a platform's touch identifier; -1 for an
  // unknown identifier unless `create`.
  int finger(long long platformId, bool create);
  void releaseFinger(long long platformId) { fingers_.erase(platformId); }
  // Back from a pause: what was gathered while away is dropped, and the first frame lets go of
  // everything `held` still holds (keys, the mouse press, every finger), whose releases
  // happened while the game was away. Fingers down before are forgotten, so their later moves
  // and ends are not made up into new touches.
  void letGoAfterPause(const engine::Input& held);

 private:
  engine::InputSource* recorded_;
  engine::InputFrame pending_;
  std::map<long long, int> fingers_;
};

struct LoopOptions {
  long long frames = 0;              // 0: run until the host stops
  std::filesystem::path screenshot;  // when set: save the last of `frames` as PNG
};

class FrameLoop {
 public:
  // Takes over the world's input source, draw hook and screen capture for its lifetime. Without
  // a renderer (tests) frames are stepped but not drawn.
  FrameLoop(engine::World& world, LiveInput& input, render::Renderer* renderer, LoopOptions options = {});
  ~FrameLoop();
  FrameLoop(const FrameLoop&) = delete;
  FrameLoop& operator=(const FrameLoop&) = delete;

  // One frame at host time `now` (seconds on a steady clock) into a drawable of `drawable`
  // pixels: the world's screen size follows the drawable, the world steps by the time since the
  // last frame (1/60 s for the first, at most 1 s) or by `fixedDt` when that is positive, and
  // draws. False once the run is over (`frames` done): the host stops calling and presents
  // nothing more. While paused nothing steps and it returns true.
  bool frame(double now, glm::ivec2 drawable, float fixedDt = 0.0f);

  // The window lost focus or the page went out of sight: nothing steps (the scene is still
  // drawn as it stands), the sound stops, and the world is suspended now (what is in flight saved, the store
  // flushed), since the system may end a background app without asking. resume() picks up
  // where the game was, letting go of whatever was held; the time away is not game time.
  void pause();
  void resume();
  bool paused() const { return paused_; }

  // Draws with another renderer from the next frame on: a web page's new one after its GL
  // context came back. Null draws nothing (the context is gone); screenshots then fail.
  void setRenderer(render::Renderer* renderer) { renderer_ = renderer; }

  // 0, or 1 when the screenshot of the last frame could not be written.
  int exitCode() const { return exitCode_; }
  bool done() const { return done_; }
  float lastFrameSeconds() const { return dt_; }

 private:
  engine::World& world_;
  LiveInput& input_;
  render::Renderer* renderer_;
  LoopOptions options_;
  glm::ivec2 drawable_{1, 1};
  double last_ = 0.0;
  bool haveLast_ = false;
  long long framesRun_ = 0;
  float dt_ = 1.0f / 60.0f;
  bool paused_ = false;
  bool done_ = false;
  int exitCode_ = 0;
};

}  // namespace host

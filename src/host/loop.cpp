/*
 * Turns what a host gathered since the last frame into one step of the world. FrameLoop hooks
 * itself into the world when built and unhooks when destroyed, so the world and the input must
 * outlive it. Each frame() settles the time step and drawable before stepping, because the draw
 * hook reads them from the members.
 */
#include "host/loop.h"

#include <algorithm>
#include <set>

#include "render/renderer.h"

namespace host {

void LiveInput::poll(int frame, engine::InputFrame& out) {
  if (recorded_) recorded_->poll(frame, out);
  out.screen.reset();  // the host's drawable is the screen, not a recorded size
  out.pointer.insert(out.pointer.end(), pending_.pointer.begin(), pending_.pointer.end());
  out.touches.insert(out.touches.end(), pending_.touches.begin(), pending_.touches.end());
  out.keys.insert(out.keys.end(), pending_.keys.begin(), pending_.keys.end());
  pending_.clear();
}

int LiveInput::finger(long long platformId, bool create) {
  auto it = fingers_.find(platformId);
  if (it != fingers_.end()) return it->second;
  // A move or end whose start is not on record, perhaps forgotten by a pause, gets -1 and no new
  // id.
  if (!create) return -1;
  std::set<int> used;
  for (const auto& [platform, mine] : fingers_) used.insert(mine);
  // With ids 0 and 2 in use, the search stops at 1.
  int next = 0;
  while (used.count(next)) ++next;
  fingers_[platformId] = next;
  return next;
}

void LiveInput::letGoAfterPause(const engine::Input& held) {
  pending_ = held.letGo();
  fingers_.clear();
}

FrameLoop::FrameLoop(engine::World& world, LiveInput& input, render::Renderer* renderer, LoopOptions options)
    : world_(world), input_(input), renderer_(renderer), options_(std::move(options)) {
  world_.setInputSource(&input);
  if (!renderer_) return;
  world_.setDrawHook([this] {
    // The pointer is read at each draw, so setRenderer() takes effect without a new hook.
    if (renderer_) renderer_->draw(world_, drawable_, dt_);
  });
  world_.capture().setBackend([this](const std::filesystem::path& png) {
    std::string why = "nothing is drawn (no renderer)";
    if (renderer_ && renderer_->capture(png, &why)) return true;
    world_.log().write("screenshot: " + why);
    return false;
  });
}

FrameLoop::~FrameLoop() {
  world_.setDrawHook(nullptr);
  world_.capture().setBackend(nullptr);
  world_.setInputSource(nullptr);
}

bool FrameLoop::frame(double now, glm::ivec2 drawable, float fixedDt) {
  if (done_) return false;
  if (paused_) {
    if (renderer_) renderer_->draw(world_, drawable_, 0.0f);
    return true;
  }
  const double measured = haveLast_ ? now - last_ : 1.0 / 60.0;
  last_ = now;
  haveLast_ = true;
  // A 5 s stall steps as 1 s and a clock that went backwards as 0; a positive fixedDt is taken
  // unclamped.
  dt_ = fixedDt > 0.0f ? fixedDt : static_cast<float>(std::clamp(measured, 0.0, 1.0));
  drawable_ = glm::max(drawable, glm::ivec2(1));
  world_.setScreenSize(drawable_);

  // With frames = 3 the third call still steps and returns true, so it gets presented; the fourth
  // returns false.
  const bool last = options_.frames > 0 && ++framesRun_ >= options_.frames;
  const bool shoot = last && !options_.screenshot.empty();
  // Success shows only as a higher count after the step.
  const int writtenBefore = world_.capture().writtenCount();
  if (shoot) world_.capture().requestCapture(options_.screenshot);
  world_.step(dt_);
  if (shoot && world_.capture().writtenCount() == writtenBefore) exitCode_ = 1;
  if (last) done_ = true;
  return true;
}

void FrameLoop::pause() {
  if (paused_) return;
  paused_ = true;
  world_.audio().pause();
  world_.suspend();
}

void FrameLoop::resume() {
  if (!paused_) return;
  paused_ = false;
  world_.audio().resume();
  haveLast_ = false;  // the next frame is an ordinary one, not the whole time away
  input_.letGoAfterPause(world_.input());
}

}  // namespace host

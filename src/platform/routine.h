// Waiting routines: C++20 coroutines that wait on game time. A component starts one with
// startRoutine(); it runs at once up to its first wait, then resumes in the frame's routine pass
// (after the per-frame steps) once its wait is over. Time scale 0 holds every routine.
//
//   engine::Routine Bus::arrive() {
//     for (int i = 0; i < 10; ++i) { spawnPassenger(); co_await engine::WaitSeconds{1.0f}; }
//   }
#pragma once

#include <exception>
#include <utility>

#include "platform/coroutine.h"

namespace engine {

class World;

class Routine {
 public:
  struct promise_type {
    World* world = nullptr;
    double wakeTime = 0.0;
    long long yieldedFrame = -1;
    Routine get_return_object() { return Routine(coro::coroutine_handle<promise_type>::from_promise(*this)); }
    coro::suspend_always initial_suspend() noexcept { return {}; }
    coro::suspend_always final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { std::terminate(); }
  };
  using Handle = coro::coroutine_handle<promise_type>;

  Routine() = default;
  explicit Routine(Handle h) : handle_(h) {}
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  Handle release() { return std::exchange(handle_, {}); }

 private:
  Handle handle_;
};

// co_await WaitSeconds{s}: resume once s seconds of game time have passed (s <= 0: next frame).
struct WaitSeconds {
  float seconds = 0.0f;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle h) const;
  void await_resume() const noexcept {}
};

}  // namespace engine

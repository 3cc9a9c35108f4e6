// The tweening engine: eased values, timers, Euler rotations and paths played on game time.
// It knows nothing about scene objects; a tween reaches its target only through the setter it
// was given, and an optional LifeRef tells it when that target is gone. Tweens live in pools
// reserved up front, so a frame of updates allocates nothing.
//
// Rotations: every quaternion handed to a setter is glm::quat(glm::radians(eulerDegrees)),
// which is Rz * Ry * Rx: a point is turned about x first, then y, then z (all parent axes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "platform/ease.h"
#include "platform/lifetime.h"

namespace engine {

enum class LoopMode : std::uint8_t { Restart, Yoyo };
enum class PathType { CatmullRom, Linear };

namespace detail {
struct TweenCore;
}

// A handle to one tween. Copies refer to the same tween. Once the tween has completed or been
// killed the handle is stale: every method is then a harmless no-op (queries give false / 0),
// even if the pool slot already holds a newer tween, and even after the engine is gone.
class Tween {
 public:
  Tween() = default;

  Tween& setEase(Ease ease);
  // Called after the value is applied, on every update that advances the tween.
  Tween& onUpdate(std::function<void()> action);
  // Replaces any earlier completion action, also while the tween runs. Inside the action the
  // tween already counts as finished.
  Tween& onComplete(std::function<void()> action);
  // count: total number of plays (1 = play once, negative = forever). Completion comes after the
  // last play. Yoyo plays every second play backwards.
  Tween& setLoops(int count, LoopMode mode = LoopMode::Restart);
  // Seconds to wait before the first play; only has an effect before the tween has started.
  Tween& setDelay(float seconds);

  // Stops the tween where it stands: no completion action, the target keeps its last value.
  void kill();
  void pause();
  void play();

  bool isRunning() const;  // exists, not finished, not killed, not paused
  bool isActive() const;   // exists, not finished, not killed (paused or not)
  float elapsed() const;   // seconds played over all loops, the delay not counted
  float duration() const;  // seconds of one play

 private:
  friend class TweenEngine;
  friend class Sequence;
  friend struct detail::TweenCore;
  Tween(std::weak_ptr<detail::TweenCore> core, std::uint32_t index, std::uint32_t generation)
      : core_(std::move(core)), index_(index), generation_(generation) {}

  std::weak_ptr<detail::TweenCore> core_;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

// Steps played one after another: tweens, waits and calls. A tween appended to a sequence no
// longer advances by itself; the sequence advances it when its turn comes, and time left over
// when a step ends goes on to the next step in the same update. A step whose tween was killed is
// skipped. Killing the sequence kills the tweens it still holds, without completion.
class Sequence {
 public:
  Sequence() = default;

  Sequence& append(Tween tween);
  Sequence& appendInterval(float seconds);
  Sequence& appendCallback(std::function<void()> action);
  Sequence& onComplete(std::function<void()> action);

  void kill();
  void pause();
  void play();
  bool isRunning() const;
  bool isActive() const;

 private:
  friend class TweenEngine;
  friend struct detail::TweenCore;
  Sequence(std::weak_ptr<detail::TweenCore> core, std::uint32_t index, std::uint32_t generation)
      : core_(std::move(core)), index_(index), generation_(generation) {}

  std::weak_ptr<detail::TweenCore> core_;
  std::uint32_t index_ = 0;
  std::uint32_t generation_ = 0;
};

// Owns every tween and sequence. One update per frame, in the tween step of the frame, with the
// frame duration already scaled by the time scale.
//
// Per update, in creation order, each tween applies its value, runs its on-update action, and if
// it reached its end runs its completion action and is removed. Tweens and sequences created
// during an update start advancing in the next one. A tween whose bound LifeRef died is ended
// quietly: no setter, no completion. A duration of zero or less completes on the first update
// with the end value.
class TweenEngine {
 public:
  using Logger = std::function<void(const std::string&)>;

  explicit TweenEngine(Logger logger = {});
  ~TweenEngine();
  TweenEngine(TweenEngine&&) noexcept;
  TweenEngine& operator=(TweenEngine&&) noexcept;
  TweenEngine(const TweenEngine&) = delete;
  TweenEngine& operator=(const TweenEngine&) = delete;

  void setLogger(Logger logger);

  // Room for this many tweens and sequences at once. Going past it grows the pool and writes one
  // log line per growth (the pool doubles); an engine never given a reservation grows silently.
  void reserve(std::size_t tweens, std::size_t sequences);

  // dt: scaled seconds; zero or less (or NaN) advances nothing.
  void update(float dt);

  std::size_t activeCount() const;  // tweens not yet finished or killed, in sequences or not
  std::size_t activeSequenceCount() const;
  // Kills every tween and sequence, without completion actions.
  void killAll();
  // Kills the tweens bound to `target` (the LifeRef they were made with), without completion
  // actions; returns how many. Tweens of nothing (an unbound LifeRef) are never matched.
  std::size_t killTweensOf(const LifeRef& target);

  // setter(value) on every update, from + (to - from) * eased progress.
  Tween value(float from, float to, float duration, std::function<void(float)> setter,
              LifeRef target = {});
  Tween value(glm::vec3 from, glm::vec3 to, float duration, std::function<void(glm::vec3)> setter,
              LifeRef target = {});
  // As above, but the start is read from `from` when the tween first plays (after its delay),
  // so a delayed move starts from wherever the target is by then.
  Tween value(std::function<float()> from, float to, float duration,
              std::function<void(float)> setter, LifeRef target = {});
  Tween value(std::function<glm::vec3()> from, glm::vec3 to, float duration,
              std::function<void(glm::vec3)> setter, LifeRef target = {});

  // Changes nothing; exists for its completion action (and on-update, if any).
  Tween timer(float duration, LifeRef target = {});

  // Per axis: the end angle is taken modulo 360 and the axis turns the shorter way from the
  // start (a change above 180 degrees goes the other way round). Each update hands the setter
  // glm::quat(glm::radians(start + change * eased)).
  Tween eulerRotation(glm::vec3 fromEulerDeg, glm::vec3 toEulerDeg, float duration,
                      std::function<void(glm::quat)> setter, LifeRef target = {});

  // A path from `current` through `waypoints` (`current` is put in front unless it equals the
  // first waypoint). Catmull-Rom uses, as outer control points, the second point before the
  // start and last + (last - second to last) after the end. The curve is sampled `resolution`
  // times per segment at creation and followed as straight lines between the samples; the
  // eased fraction of the sampled length is where the target is, so it moves at constant speed
  // (eases that overshoot are held at the ends). Linear paths ignore `resolution`.
  Tween path(glm::vec3 current, std::vector<glm::vec3> waypoints, float duration, PathType type,
             std::function<void(glm::vec3)> setter, LifeRef target = {}, int resolution = 10);

  Sequence sequence();

 private:
  std::shared_ptr<detail::TweenCore> core_;
};

}  // namespace engine

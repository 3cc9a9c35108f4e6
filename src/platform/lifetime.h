// Liveness tokens: a cheap way for anything (tweens, scheduled calls, handles) to ask whether the
// scene object it points at still exists. An object owns a shared LifeFlag; observers keep a
// LifeRef (a weak pointer) and test it before every use.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace engine {

// How many owners have ended so far, in this process. Anything holding many LifeRefs (the
// tweens) asks them only after this moved, instead of locking every one of them every frame.
inline std::atomic<std::uint64_t> lifeEnds{0};
inline std::uint64_t lifeEndCount() { return lifeEnds.load(std::memory_order_relaxed); }

class LifeFlag {
 public:
  LifeFlag() = default;
  ~LifeFlag() {
    if (alive_) lifeEnds.fetch_add(1, std::memory_order_relaxed);
  }
  LifeFlag(const LifeFlag&) = delete;
  LifeFlag& operator=(const LifeFlag&) = delete;

  bool alive() const { return alive_; }
  void end() {
    if (!alive_) return;
    alive_ = false;
    lifeEnds.fetch_add(1, std::memory_order_relaxed);
  }

 private:
  bool alive_ = true;
};

class LifeRef {
 public:
  LifeRef() = default;
  explicit LifeRef(const std::shared_ptr<LifeFlag>& flag) : flag_(flag), bound_(true) {}

  // True when bound to an owner that has not been destroyed yet. An unbound LifeRef (default
  // constructed) belongs to nothing and is always alive: it is the "no target" case.
  bool alive() const {
    if (!bound_) return true;
    auto f = flag_.lock();
    return f && f->alive();
  }
  bool bound() const { return bound_; }
  // Whether both are bound to the same owner (dead or alive).
  bool sameOwner(const LifeRef& o) const {
    return bound_ && o.bound_ && !flag_.owner_before(o.flag_) && !o.flag_.owner_before(flag_);
  }

 private:
  std::weak_ptr<LifeFlag> flag_;
  bool bound_ = false;
};

}  // namespace engine

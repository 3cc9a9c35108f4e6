// Liveness tokens: a cheap way for anything (tweens, scheduled calls, handles) to ask whether the
// scene object it points at still exists. An object owns a shared LifeFlag; observers keep a
// LifeRef (a weak pointer) and test it before every use.
#pragma once

#include <memory>

namespace engine {

struct LifeFlag {
  bool alive = true;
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
    return f && f->alive;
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

#include "platform/tween.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "platform/ease_curves.h"

namespace engine {

// ---------------------------------------------------------------------------------------------
// Pools

namespace detail {
namespace {

constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();
// Entries of the update order: sequences carry this bit, tweens do not.
constexpr std::uint32_t kSequenceBit = 0x80000000u;

enum class SlotState : std::uint8_t { Free, Live, Dead };
enum class TweenKind : std::uint8_t { Float, Vec3, Euler, Path, Timer };

// What every update reads of a tween, kept together in one cache line: the slots of a pool
// lie side by side, so an update walks memory in order instead of chasing one allocation per
// tween.
struct alignas(64) TweenSlot {
  std::uint32_t generation = 1;
  std::uint32_t sequence = kNone;  // owning sequence, which then advances this tween
  float duration = 0.0f;
  SlotState state = SlotState::Free;
  TweenKind kind = TweenKind::Timer;
  Ease ease = Ease::OutQuad;
  LoopMode loopMode = LoopMode::Restart;
  bool paused = false;
  bool started = false;
  bool bound = false;      // has a target whose life is checked
  bool checkLife = false;  // check it on the next advance, whatever else ended
  bool hasOnUpdate = false;
  bool fresh = false;      // made during the update under way, so it waits for the next one
  double playTime = 0.0;  // seconds into the current play
  std::int64_t completedPlays = 0;
  // Float uses .x; Euler keeps the start in `from` and the per-axis change in `to`.
  glm::vec3 from{0.0f};
  glm::vec3 to{0.0f};
};
static_assert(sizeof(TweenSlot) == 64, "a tween's hot part is one cache line");

// The rest: setters, callbacks, the target, path samples. The pool keeps each kind of setter in
// an array of its own, so an update of float tweens reads their setters side by side too.
struct TweenExtra {
  std::function<void(float)>& setFloat;
  std::function<void(glm::vec3)>& setVec3;
  std::function<void(glm::quat)>& setQuat;
  struct Rest {
    std::function<glm::vec3()> getFrom;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    std::uint32_t onUpdateVersion = 0;
    int loops = 1;
    float delayLeft = 0.0f;
    LifeRef target;
    // Path: the samples along the path and the length up to each. Kept with their capacity
    // when the slot is reused.
    std::vector<glm::vec3> pathPoints;
    std::vector<float> pathLengths;
  };
  Rest& rest;
};

enum class StepKind : std::uint8_t { Tween, Interval, Callback };

struct Step {
  StepKind kind = StepKind::Interval;
  std::uint32_t index = 0;
  std::uint32_t generation = 0;
  float seconds = 0.0f;
  std::function<void()> action;
};

struct SequenceSlot {
  std::uint32_t generation = 1;
  SlotState state = SlotState::Free;
  bool paused = false;
  std::uint64_t birth = 0;
  std::size_t current = 0;
  float stepTime = 0.0f;
  std::vector<Step> steps;
  std::function<void()> onComplete;
};

// Slots never move once made: callbacks run from inside a slot while they may create tweens
// that grow the pool, so growth adds a block and never reallocates the old ones.
template <class Slot>
class SlotPool {
 public:
  Slot& operator[](std::uint32_t i) { return *table_[i]; }
  const Slot& operator[](std::uint32_t i) const { return *table_[i]; }
  std::size_t capacity() const { return table_.size(); }

  // Adds slots up to `capacity`; their indices go on the free list, lowest popped first.
  void growTo(std::size_t capacity, std::vector<std::uint32_t>& freeList) {
    if (capacity <= table_.size()) return;
    const std::size_t old = table_.size();
    const std::size_t added = capacity - old;
    blocks_.push_back(std::make_unique<Slot[]>(added));
    table_.reserve(capacity);
    for (std::size_t i = 0; i < added; ++i) table_.push_back(&blocks_.back()[i]);
    freeList.reserve(capacity);
    for (std::size_t i = capacity; i > old; --i) freeList.push_back(static_cast<std::uint32_t>(i - 1));
  }

  bool valid(std::uint32_t i, std::uint32_t generation) const {
    return i < table_.size() && table_[i]->generation == generation &&
           table_[i]->state == SlotState::Live;
  }

 private:
  std::vector<std::unique_ptr<Slot[]>> blocks_;
  std::vector<Slot*> table_;
};

// Tween slots in fixed chunks: contiguous within a chunk, and never moved once made (callbacks
// run from inside a slot while they may create tweens that grow the pool).
class TweenPool {
 public:
  static constexpr std::uint32_t kChunkBits = 12;
  static constexpr std::uint32_t kChunkSize = 1u << kChunkBits;

  TweenSlot& operator[](std::uint32_t i) { return chunks_[i >> kChunkBits]->slots[i & (kChunkSize - 1)]; }
  const TweenSlot& operator[](std::uint32_t i) const {
    return chunks_[i >> kChunkBits]->slots[i & (kChunkSize - 1)];
  }
  // The parts of a slot beyond the hot ones, as references into the chunk's arrays.
  TweenExtra extra(std::uint32_t i) {
    Chunk& c = *chunks_[i >> kChunkBits];
    const std::uint32_t k = i & (kChunkSize - 1);
    return TweenExtra{c.setFloat[k], c.setVec3[k], c.setQuat[k], c.rest[k]};
  }
  std::function<void(float)>& setFloat(std::uint32_t i) {
    return chunks_[i >> kChunkBits]->setFloat[i & (kChunkSize - 1)];
  }
  std::size_t capacity() const { return capacity_; }

  // Adds slots up to `capacity`; their indices go on the free list, lowest popped first.
  void growTo(std::size_t capacity, std::vector<std::uint32_t>& freeList) {
    if (capacity <= capacity_) return;
    while (chunks_.size() * kChunkSize < capacity) chunks_.push_back(std::make_unique<Chunk>());
    const std::size_t old = capacity_;
    capacity_ = capacity;
    freeList.reserve(capacity);
    for (std::size_t i = capacity; i > old; --i) freeList.push_back(static_cast<std::uint32_t>(i - 1));
  }

  bool valid(std::uint32_t i, std::uint32_t generation) const {
    if (i >= capacity_) return false;
    const TweenSlot& t = (*this)[i];
    return t.generation == generation && t.state == SlotState::Live;
  }

 private:
  struct Chunk {
    TweenSlot slots[kChunkSize];
    std::function<void(float)> setFloat[kChunkSize];
    std::function<void(glm::vec3)> setVec3[kChunkSize];
    std::function<void(glm::quat)> setQuat[kChunkSize];
    TweenExtra::Rest rest[kChunkSize];
  };
  std::vector<std::unique_ptr<Chunk>> chunks_;
  std::size_t capacity_ = 0;
};

void bumpGeneration(std::uint32_t& generation) {
  ++generation;
  if (generation == 0) generation = 1;  // 0 is the default handle's, never a live slot's
}

// Signed turn from `from` to `to` (taken modulo 360) the shorter way round, in [-180, 180]:
// only a change above half a turn flips direction, so exactly 180 keeps its sign.
float shortestTurn(float from, float to) {
  float change = std::fmod(std::fmod(to, 360.0f) - from, 360.0f);
  if (change > 180.0f) change -= 360.0f;
  if (change < -180.0f) change += 360.0f;
  return change;
}

glm::vec3 catmullRom(const glm::vec3& p0, const glm::vec3& p1, const glm::vec3& p2,
                     const glm::vec3& p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (p2 - p0) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (3.0f * p1 - p0 - 3.0f * p2 + p3) * t3);
}

float finiteOr(float v, float fallback) { return std::isfinite(v) ? v : fallback; }

}  // namespace

struct TweenCore {
  TweenPool tweens;
  SlotPool<SequenceSlot> sequences;
  std::vector<std::uint32_t> freeTweens;
  std::vector<std::uint32_t> freeSequences;
  std::vector<std::uint32_t> order;  // live and dead entries in creation order
  std::size_t reservedTweens = 0;
  std::size_t reservedSequences = 0;
  std::size_t liveTweens = 0;
  std::size_t liveSequences = 0;
  std::size_t deadEntries = 0;
  std::uint64_t serial = 0;
  bool updating = false;
  bool collecting = false;
  std::size_t quietEnds = 0;
  // Targets' lives are asked only in updates after some owner ended (lifeEndCount() moved).
  std::uint64_t seenLifeEnds = 0;
  std::uint64_t lifeEndsAtStart = 0;
  bool sweepLives = false;
  TweenEngine::Logger logger;
  std::weak_ptr<TweenCore> self;

  void log(const std::string& line) const {
    if (logger) logger(line);
  }

  TweenSlot* findTween(std::uint32_t i, std::uint32_t generation) {
    return tweens.valid(i, generation) ? &tweens[i] : nullptr;
  }
  SequenceSlot* findSequence(std::uint32_t i, std::uint32_t generation) {
    return sequences.valid(i, generation) ? &sequences[i] : nullptr;
  }

  // --- lifetime -------------------------------------------------------------------------------

  template <class Pool>
  std::uint32_t take(Pool& pool, std::vector<std::uint32_t>& freeList,
                     std::size_t reserved, const char* what) {
    if (freeList.empty() && deadEntries > 0) collect();
    if (freeList.empty()) {
      const std::size_t old = pool.capacity();
      const std::size_t grown = std::max<std::size_t>(old * 2, 64);
      pool.growTo(grown, freeList);
      if (reserved > 0)
        log("tweens: more than " + std::to_string(old) + " " + what +
            " at once; the pool grows to " + std::to_string(grown) + " (reserved " +
            std::to_string(reserved) + ")");
    }
    const std::uint32_t i = freeList.back();
    freeList.pop_back();
    return i;
  }

  std::uint32_t newTween(TweenKind kind, float duration, LifeRef target) {
    const std::uint32_t i = take(tweens, freeTweens, reservedTweens, "tweens");
    TweenSlot& t = tweens[i];
    t.state = SlotState::Live;
    t.kind = kind;
    t.ease = Ease::OutQuad;
    t.loopMode = LoopMode::Restart;
    t.paused = false;
    t.started = false;
    t.bound = target.bound();
    // A target that is already gone ends the tween at its first advance.
    t.checkLife = t.bound && !target.alive();
    t.hasOnUpdate = false;
    t.fresh = updating;
    t.sequence = kNone;
    t.completedPlays = 0;
    t.duration = finiteOr(duration, 0.0f);
    t.playTime = 0.0;
    t.from = t.to = glm::vec3(0.0f);
    TweenExtra x = tweens.extra(i);
    x.rest.onUpdateVersion = 0;
    x.rest.loops = 1;
    x.rest.delayLeft = 0.0f;
    x.rest.target = std::move(target);
    x.rest.pathPoints.clear();
    x.rest.pathLengths.clear();
    order.push_back(i);
    ++liveTweens;
    return i;
  }

  std::uint32_t newSequence() {
    const std::uint32_t i = take(sequences, freeSequences, reservedSequences, "sequences");
    SequenceSlot& s = sequences[i];
    s.state = SlotState::Live;
    s.paused = false;
    s.birth = serial;
    s.current = 0;
    s.stepTime = 0.0f;
    s.steps.clear();
    order.push_back(i | kSequenceBit);
    ++liveSequences;
    return i;
  }

  // Ends a tween at once. Its callbacks are only dropped later, in collect(), because the one
  // ending it may be one of them and still be running.
  void end(TweenSlot& t) {
    if (t.state != SlotState::Live) return;
    t.state = SlotState::Dead;
    bumpGeneration(t.generation);
    --liveTweens;
    ++deadEntries;
  }

  void end(SequenceSlot& s) {
    if (s.state != SlotState::Live) return;
    s.state = SlotState::Dead;
    bumpGeneration(s.generation);
    --liveSequences;
    ++deadEntries;
  }

  void killSequence(SequenceSlot& s) {
    if (s.state != SlotState::Live) return;
    end(s);
    for (std::size_t k = s.current; k < s.steps.size(); ++k) {
      const Step& step = s.steps[k];
      if (step.kind != StepKind::Tween) continue;
      if (TweenSlot* t = findTween(step.index, step.generation)) end(*t);
    }
  }

  // Returns a dead slot to its free list, dropping its callbacks. Only where none of its
  // callbacks can be running: between the entries of an update, or outside updates.
  void freeTween(std::uint32_t i) {
    TweenSlot& t = tweens[i];
    t.state = SlotState::Free;
    TweenExtra x = tweens.extra(i);
    x.setFloat = nullptr;
    x.setVec3 = nullptr;
    x.setQuat = nullptr;
    x.rest.getFrom = nullptr;
    x.rest.onUpdate = nullptr;
    x.rest.onComplete = nullptr;
    x.rest.target = LifeRef();
    freeTweens.push_back(i);
    --deadEntries;
  }

  void freeSequence(std::uint32_t i) {
    SequenceSlot& s = sequences[i];
    s.state = SlotState::Free;
    s.steps.clear();
    s.onComplete = nullptr;
    freeSequences.push_back(i);
    --deadEntries;
  }

  // Frees every dead slot and drops it from the update order. Never during an update: the
  // update walks the order by position and the dead may still be mid-callback. (Updates free
  // the dead they pass themselves.)
  void collect() {
    if (updating || collecting || deadEntries == 0) return;
    collecting = true;
    std::size_t w = 0;
    // Dropping a callback can run destructors that create tweens, so re-read the size.
    for (std::size_t r = 0; r < order.size(); ++r) {
      const std::uint32_t entry = order[r];
      const std::uint32_t i = entry & ~kSequenceBit;
      if (entry & kSequenceBit) {
        if (sequences[i].state == SlotState::Dead) {
          freeSequence(i);
          continue;
        }
      } else if (tweens[i].state == SlotState::Dead) {
        freeTween(i);
        continue;
      }
      order[w++] = entry;
    }
    order.resize(w);
    collecting = false;
  }

  // --- advancing ------------------------------------------------------------------------------

  // The path is the polyline through its samples, so the target moves at exactly constant
  // speed along the measured length and still passes through every waypoint.
  static glm::vec3 pathPoint(const TweenExtra& t, float fraction) {
    const std::vector<glm::vec3>& p = t.rest.pathPoints;
    const std::vector<float>& len = t.rest.pathLengths;
    if (p.size() < 2 || !(len.back() > 0.0f) || !(fraction > 0.0f)) return p.front();
    if (fraction >= 1.0f) return p.back();
    const float distance = fraction * len.back();
    const auto it = std::upper_bound(len.begin(), len.end(), distance);
    const std::size_t s = std::clamp<std::size_t>(static_cast<std::size_t>(it - len.begin()), 1,
                                                  len.size() - 1) - 1;
    const float span = len[s + 1] - len[s];
    const float within = span > 0.0f ? std::clamp((distance - len[s]) / span, 0.0f, 1.0f) : 0.0f;
    return glm::mix(p[s], p[s + 1], within);
  }

  static void apply(const TweenSlot& t, TweenExtra& x, float eased) {
    switch (t.kind) {
      case TweenKind::Float:
        if (x.setFloat) x.setFloat(glm::mix(t.from.x, t.to.x, eased));
        break;
      case TweenKind::Vec3:
        if (x.setVec3) x.setVec3(glm::mix(t.from, t.to, eased));
        break;
      case TweenKind::Euler:
        if (x.setQuat) x.setQuat(glm::quat(glm::radians(t.from + t.to * eased)));
        break;
      case TweenKind::Path:
        if (x.setVec3) x.setVec3(pathPoint(x, eased));
        break;
      case TweenKind::Timer:
        break;
    }
  }

  // Hands the tween's value to its setter and runs its on-update action. False when either
  // ended the tween.
  static bool applyAndNotify(TweenSlot& t, TweenExtra& x, float eased, std::uint32_t gen) {
    apply(t, x, eased);
    if (t.generation != gen) return false;
    if (t.hasOnUpdate && x.rest.onUpdate) {
      // Run from a local so the action may replace itself; put it back unless it did.
      const std::uint32_t version = x.rest.onUpdateVersion;
      std::function<void()> action = std::move(x.rest.onUpdate);
      x.rest.onUpdate = nullptr;
      action();
      if (x.rest.onUpdateVersion == version) x.rest.onUpdate = std::move(action);
      if (t.generation != gen) return false;
      t.hasOnUpdate = static_cast<bool>(x.rest.onUpdate);
    }
    return true;
  }

  // Advances one tween by dt. Returns the part of dt it did not use when it finished (a sequence
  // hands that on to its next step), else 0.
  float advanceTween(std::uint32_t i, float dt) {
    TweenSlot& t = tweens[i];
    if (t.state != SlotState::Live || t.fresh) return 0.0f;
    TweenExtra x = tweens.extra(i);
    const std::uint32_t gen = t.generation;
    if (t.bound && (t.checkLife || sweepLives || lifeEndCount() != lifeEndsAtStart) && !x.rest.target.alive()) {
      end(t);
      ++quietEnds;
      return dt;
    }
    t.checkLife = false;
    if (t.paused) return 0.0f;

    if (x.rest.delayLeft > 0.0f) {
      if (dt < x.rest.delayLeft) {
        x.rest.delayLeft -= dt;
        return 0.0f;
      }
      dt -= x.rest.delayLeft;
      x.rest.delayLeft = 0.0f;
    }
    if (!t.started) {
      t.started = true;
      if (x.rest.getFrom) {
        t.from = x.rest.getFrom();
        if (t.generation != gen) return 0.0f;
      }
    }

    // Where in which play the tween now stands. Double so that long-running loops keep precision.
    const int loops = x.rest.loops;
    bool finished = false;
    float leftover = 0.0f;
    std::int64_t play = t.completedPlays;
    double within = 1.0;  // fraction of the current play
    if (!(t.duration > 0.0f)) {
      finished = true;
      leftover = dt;
      play = loops > 0 ? loops - 1 : 0;
    } else {
      const double d = t.duration;
      const double time = t.playTime + dt;
      // A play is over once less than a hundred-thousandth of it is left: frame durations and
      // tween durations are floats, so n frames of a duration's n-th part may add up to a hair
      // less than the duration, and the tween must still end on its n-th update.
      const double slack = d * 1e-5;
      if (time + slack < d) {
        t.playTime = time;
        within = time / d;
      } else {
        const double plays = std::min(std::floor((time + slack) / d), 1e15);
        const auto passed = static_cast<std::int64_t>(plays);
        if (loops > 0 && t.completedPlays + passed >= loops) {
          finished = true;
          leftover = static_cast<float>(time - static_cast<double>(loops - t.completedPlays) * d);
          t.completedPlays = loops - 1;
          t.playTime = d;
          play = t.completedPlays;
        } else {
          t.completedPlays += passed;
          const double rest = std::clamp(time - plays * d, 0.0, d);
          t.playTime = rest < d ? rest : 0.0;
          play = t.completedPlays;
          within = t.playTime / d;
        }
      }
    }
    float progress = static_cast<float>(within);
    if (t.loopMode == LoopMode::Yoyo && (play % 2) == 1) progress = 1.0f - progress;

    if (!applyAndNotify(t, x, evaluateEase(t.ease, progress), gen)) return 0.0f;

    if (finished) {
      std::function<void()> done = std::move(x.rest.onComplete);
      x.rest.onComplete = nullptr;
      end(t);
      if (done) done();
      return std::max(leftover, 0.0f);
    }
    return 0.0f;
  }

  void advanceSequence(std::uint32_t i, float dt) {
    SequenceSlot& s = sequences[i];
    if (s.state != SlotState::Live || s.paused || s.birth == serial) return;
    const std::uint32_t gen = s.generation;
    while (true) {
      if (s.current >= s.steps.size()) {
        std::function<void()> done = std::move(s.onComplete);
        s.onComplete = nullptr;
        end(s);
        if (done) done();
        return;
      }
      Step& step = s.steps[s.current];
      switch (step.kind) {
        case StepKind::Callback: {
          std::function<void()> action = std::move(step.action);
          step.action = nullptr;
          ++s.current;
          if (action) action();
          if (s.generation != gen) return;
          break;
        }
        case StepKind::Interval: {
          const float total = s.stepTime + dt;
          if (total < step.seconds) {
            s.stepTime = total;
            return;
          }
          dt = total - step.seconds;
          s.stepTime = 0.0f;
          ++s.current;
          break;
        }
        case StepKind::Tween: {
          const std::uint32_t child = step.index;
          const std::uint32_t childGen = step.generation;
          if (!tweens.valid(child, childGen)) {
            ++s.current;  // killed from outside, or its target died: nothing to wait for
            break;
          }
          const float rest = advanceTween(child, dt);
          if (s.generation != gen) return;
          if (tweens.valid(child, childGen)) return;  // still playing (or paused, or too new)
          dt = rest;
          ++s.current;
          break;
        }
      }
    }
  }

  // --- runs ---------------------------------------------------------------------------------
  // Most updates of most tweens only move their clock within the current play. Such tweens
  // next to each other in the update order, of one ease, are advanced as a run: one loop with
  // the ease written into it (chosen once for the run, not per value) that moves each clock and
  // hands the value to the setter in order. Each tween is looked at on its turn, after the
  // setters before it ran, so what they changed is seen as in the one-at-a-time way.

  // Whether this update of `t` can only move its clock (the end of the play aside, checked by
  // the caller): it plays by itself, has started, is not new, and its target need not be asked.
  bool onlyTicks(const TweenSlot& t) const {
    return t.state == SlotState::Live && t.sequence == kNone && !t.fresh && !t.paused && t.started &&
           t.duration > 0.0f && !(t.bound && (t.checkLife || sweepLives || lifeEndCount() != lifeEndsAtStart));
  }

  // Advances the run of tweens of ease E from order[k] (before `count`), freeing those that
  // ended meanwhile; `w` is where the update writes the order entries it keeps. Returns how
  // many it took, 0 when order[k] must go the one-at-a-time way.
  template <Ease E>
  std::size_t playRun(std::size_t k, std::size_t count, float dt, std::size_t& w) {
    const std::size_t first = k;
    for (; k < count; ++k) {
      const std::uint32_t entry = order[k];
      if (entry & kSequenceBit) break;
      TweenSlot& t = tweens[entry];
      if (t.ease != E || !onlyTicks(t)) break;
      const double d = t.duration;
      const double time = t.playTime + dt;
      if (time + d * 1e-5 >= d) break;  // the play ends: see advanceTween
      t.playTime = time;
      float progress = static_cast<float>(time / d);
      if (t.loopMode == LoopMode::Yoyo && (t.completedPlays % 2) == 1) progress = 1.0f - progress;
      const float eased = ease_curves::eased<E>(progress);
      if (t.kind == TweenKind::Float && !t.hasOnUpdate) {
        if (auto& set = tweens.setFloat(entry)) set(glm::mix(t.from.x, t.to.x, eased));
      } else {
        TweenExtra x = tweens.extra(entry);
        applyAndNotify(t, x, eased, t.generation);
      }
      if (t.state == SlotState::Dead) {
        freeTween(entry);
        continue;
      }
      order[w++] = entry;
    }
    return k - first;
  }

  std::size_t playRun(std::size_t k, std::size_t count, float dt, std::size_t& w) {
    const std::uint32_t entry = order[k];
    if (entry & kSequenceBit) return 0;
    std::size_t n = 0;
    ease_curves::withEase(tweens[entry].ease, [&]<Ease E>() { n = playRun<E>(k, count, dt, w); });
    return n;
  }

  void update(float dt) {
    if (updating) {
      log("tweens: update called from inside a tween callback; ignored");
      return;
    }
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;
    ++serial;
    updating = true;
    quietEnds = 0;
    lifeEndsAtStart = lifeEndCount();
    sweepLives = lifeEndsAtStart != seenLifeEnds;
    seenLifeEnds = lifeEndsAtStart;
    // Finished entries are freed and squeezed out as the walk passes them, so finishing costs
    // nothing beyond the walk itself.
    const std::size_t count = order.size();  // later entries were created during this update
    std::size_t w = 0;
    for (std::size_t k = 0; k < count; ++k) {
      if (const std::size_t n = playRun(k, count, dt, w); n > 0) {
        k += n - 1;
        continue;
      }
      const std::uint32_t entry = order[k];
      const std::uint32_t i = entry & ~kSequenceBit;
      if (entry & kSequenceBit) {
        advanceSequence(i, dt);
        if (sequences[i].state == SlotState::Dead) {
          freeSequence(i);
          continue;
        }
      } else {
        const TweenSlot& t = tweens[i];
        if (t.sequence == kNone) advanceTween(i, dt);
        if (t.state == SlotState::Dead) {
          freeTween(i);
          continue;
        }
      }
      order[w++] = entry;
    }
    for (std::size_t k = count; k < order.size(); ++k) {
      const std::uint32_t entry = order[k];
      if (!(entry & kSequenceBit)) tweens[entry].fresh = false;
      order[w++] = entry;
    }
    order.resize(w);
    updating = false;
    if (quietEnds > 0)
      log("tweens: " + std::to_string(quietEnds) +
          " tween(s) ended without completing because their target no longer exists");
  }

  void killAll() {
    for (const std::uint32_t entry : order) {
      if (entry & kSequenceBit) {
        end(sequences[entry & ~kSequenceBit]);
      } else {
        end(tweens[entry]);
      }
    }
    collect();
  }

  std::size_t killTarget(const LifeRef& target) {
    std::size_t n = 0;
    for (const std::uint32_t entry : order) {
      if (entry & kSequenceBit) continue;
      TweenSlot& t = tweens[entry];
      if (t.state == SlotState::Live && t.bound && tweens.extra(entry).rest.target.sameOwner(target)) {
        end(t);
        ++n;
      }
    }
    return n;
  }

  void reserve(std::size_t tweenCount, std::size_t sequenceCount) {
    reservedTweens = std::max(reservedTweens, tweenCount);
    reservedSequences = std::max(reservedSequences, sequenceCount);
    tweens.growTo(tweenCount, freeTweens);
    sequences.growTo(sequenceCount, freeSequences);
    order.reserve(tweenCount + sequenceCount);
  }

  Tween handle(std::uint32_t i) { return Tween(self, i, tweens[i].generation); }
};

}  // namespace detail

using detail::TweenKind;

// ---------------------------------------------------------------------------------------------
// Tween handle

namespace {

// The live slot behind a handle, or nothing (stale handle, engine gone).
struct TweenAccess {
  std::shared_ptr<detail::TweenCore> core;
  detail::TweenSlot* slot = nullptr;
  detail::TweenExtra::Rest* rest = nullptr;
};

TweenAccess access(const std::weak_ptr<detail::TweenCore>& weak, std::uint32_t i,
                   std::uint32_t generation) {
  TweenAccess a{weak.lock(), nullptr, nullptr};
  if (a.core && (a.slot = a.core->findTween(i, generation))) a.rest = &a.core->tweens.extra(i).rest;
  return a;
}

struct SequenceAccess {
  std::shared_ptr<detail::TweenCore> core;
  detail::SequenceSlot* slot = nullptr;
};

SequenceAccess accessSequence(const std::weak_ptr<detail::TweenCore>& weak, std::uint32_t i,
                              std::uint32_t generation) {
  SequenceAccess a{weak.lock(), nullptr};
  if (a.core) a.slot = a.core->findSequence(i, generation);
  return a;
}

}  // namespace

Tween& Tween::setEase(Ease ease) {
  if (auto a = access(core_, index_, generation_); a.slot) a.slot->ease = ease;
  return *this;
}

Tween& Tween::onUpdate(std::function<void()> action) {
  if (auto a = access(core_, index_, generation_); a.slot) {
    a.rest->onUpdate = std::move(action);
    a.slot->hasOnUpdate = static_cast<bool>(a.rest->onUpdate);
    ++a.rest->onUpdateVersion;
  }
  return *this;
}

Tween& Tween::onComplete(std::function<void()> action) {
  if (auto a = access(core_, index_, generation_); a.slot) a.rest->onComplete = std::move(action);
  return *this;
}

Tween& Tween::setLoops(int count, LoopMode mode) {
  if (auto a = access(core_, index_, generation_); a.slot) {
    a.rest->loops = count == 0 ? 1 : (count < 0 ? -1 : count);
    a.slot->loopMode = mode;
  }
  return *this;
}

Tween& Tween::setDelay(float seconds) {
  if (auto a = access(core_, index_, generation_); a.slot && !a.slot->started)
    a.rest->delayLeft = std::max(detail::finiteOr(seconds, 0.0f), 0.0f);
  return *this;
}

void Tween::kill() {
  // The slot is reclaimed later (at the end of an update, or when the pool runs short), so a
  // tween killed from inside its own callback is never torn down while that callback runs.
  if (auto a = access(core_, index_, generation_); a.slot) a.core->end(*a.slot);
}

void Tween::pause() {
  if (auto a = access(core_, index_, generation_); a.slot) a.slot->paused = true;
}

void Tween::play() {
  if (auto a = access(core_, index_, generation_); a.slot) a.slot->paused = false;
}

bool Tween::isRunning() const {
  const auto a = access(core_, index_, generation_);
  return a.slot && !a.slot->paused;
}

bool Tween::isActive() const { return access(core_, index_, generation_).slot != nullptr; }

float Tween::elapsed() const {
  const auto a = access(core_, index_, generation_);
  if (!a.slot) return 0.0f;
  return static_cast<float>(static_cast<double>(a.slot->completedPlays) * a.slot->duration +
                            a.slot->playTime);
}

float Tween::duration() const {
  const auto a = access(core_, index_, generation_);
  return a.slot ? a.slot->duration : 0.0f;
}

// ---------------------------------------------------------------------------------------------
// Sequence handle

Sequence& Sequence::append(Tween tween) {
  auto a = accessSequence(core_, index_, generation_);
  if (!a.slot) return *this;
  if (tween.core_.lock() != a.core) {
    a.core->log("tweens: a tween from another engine cannot join this sequence");
    return *this;
  }
  detail::TweenSlot* t = a.core->findTween(tween.index_, tween.generation_);
  if (!t) return *this;  // already finished or killed: nothing to play
  if (t->sequence != detail::kNone) {
    a.core->log("tweens: a tween already in a sequence cannot join another one");
    return *this;
  }
  t->sequence = index_;
  detail::Step step;
  step.kind = detail::StepKind::Tween;
  step.index = tween.index_;
  step.generation = tween.generation_;
  a.slot->steps.push_back(std::move(step));
  return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
  if (auto a = accessSequence(core_, index_, generation_); a.slot) {
    detail::Step step;
    step.kind = detail::StepKind::Interval;
    step.seconds = std::max(detail::finiteOr(seconds, 0.0f), 0.0f);
    a.slot->steps.push_back(std::move(step));
  }
  return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> action) {
  if (auto a = accessSequence(core_, index_, generation_); a.slot) {
    detail::Step step;
    step.kind = detail::StepKind::Callback;
    step.action = std::move(action);
    a.slot->steps.push_back(std::move(step));
  }
  return *this;
}

Sequence& Sequence::onComplete(std::function<void()> action) {
  if (auto a = accessSequence(core_, index_, generation_); a.slot)
    a.slot->onComplete = std::move(action);
  return *this;
}

void Sequence::kill() {
  if (auto a = accessSequence(core_, index_, generation_); a.slot) a.core->killSequence(*a.slot);
}

void Sequence::pause() {
  if (auto a = accessSequence(core_, index_, generation_); a.slot) a.slot->paused = true;
}

void Sequence::play() {
  if (auto a = accessSequence(core_, index_, generation_); a.slot) a.slot->paused = false;
}

bool Sequence::isRunning() const {
  const auto a = accessSequence(core_, index_, generation_);
  return a.slot && !a.slot->paused;
}

bool Sequence::isActive() const {
  return accessSequence(core_, index_, generation_).slot != nullptr;
}

// ---------------------------------------------------------------------------------------------
// Engine

TweenEngine::TweenEngine(Logger logger) : core_(std::make_shared<detail::TweenCore>()) {
  core_->self = core_;
  core_->logger = std::move(logger);
}

TweenEngine::~TweenEngine() = default;
TweenEngine::TweenEngine(TweenEngine&&) noexcept = default;
TweenEngine& TweenEngine::operator=(TweenEngine&&) noexcept = default;

void TweenEngine::setLogger(Logger logger) { core_->logger = std::move(logger); }

void TweenEngine::reserve(std::size_t tweens, std::size_t sequences) {
  core_->reserve(tweens, sequences);
}

void TweenEngine::update(float dt) { core_->update(dt); }

std::size_t TweenEngine::activeCount() const { return core_->liveTweens; }

std::size_t TweenEngine::activeSequenceCount() const { return core_->liveSequences; }

void TweenEngine::killAll() { core_->killAll(); }
std::size_t TweenEngine::killTweensOf(const LifeRef& target) {
  return target.bound() ? core_->killTarget(target) : 0;
}

Tween TweenEngine::value(float from, float to, float duration, std::function<void(float)> setter,
                         LifeRef target) {
  const std::uint32_t i = core_->newTween(TweenKind::Float, duration, std::move(target));
  detail::TweenSlot& t = core_->tweens[i];
  detail::TweenExtra x = core_->tweens.extra(i);
  t.from = glm::vec3(from, 0.0f, 0.0f);
  t.to = glm::vec3(to, 0.0f, 0.0f);
  x.setFloat = std::move(setter);
  return core_->handle(i);
}

Tween TweenEngine::value(glm::vec3 from, glm::vec3 to, float duration,
                         std::function<void(glm::vec3)> setter, LifeRef target) {
  const std::uint32_t i = core_->newTween(TweenKind::Vec3, duration, std::move(target));
  detail::TweenSlot& t = core_->tweens[i];
  detail::TweenExtra x = core_->tweens.extra(i);
  t.from = from;
  t.to = to;
  x.setVec3 = std::move(setter);
  return core_->handle(i);
}

Tween TweenEngine::value(std::function<float()> from, float to, float duration,
                         std::function<void(float)> setter, LifeRef target) {
  const std::uint32_t i = core_->newTween(TweenKind::Float, duration, std::move(target));
  detail::TweenSlot& t = core_->tweens[i];
  detail::TweenExtra x = core_->tweens.extra(i);
  t.to = glm::vec3(to, 0.0f, 0.0f);
  x.setFloat = std::move(setter);
  if (from) x.rest.getFrom = [get = std::move(from)] { return glm::vec3(get(), 0.0f, 0.0f); };
  return core_->handle(i);
}

Tween TweenEngine::value(std::function<glm::vec3()> from, glm::vec3 to, float duration,
                         std::function<void(glm::vec3)> setter, LifeRef target) {
  const std::uint32_t i = core_->newTween(TweenKind::Vec3, duration, std::move(target));
  detail::TweenSlot& t = core_->tweens[i];
  detail::TweenExtra x = core_->tweens.extra(i);
  t.to = to;
  x.setVec3 = std::move(setter);
  x.rest.getFrom = std::move(from);
  return core_->handle(i);
}

Tween TweenEngine::timer(float duration, LifeRef target) {
  return core_->handle(core_->newTween(TweenKind::Timer, duration, std::move(target)));
}

Tween TweenEngine::eulerRotation(glm::vec3 fromEulerDeg, glm::vec3 toEulerDeg, float duration,
                                 std::function<void(glm::quat)> setter, LifeRef target) {
  const std::uint32_t i = core_->newTween(TweenKind::Euler, duration, std::move(target));
  detail::TweenSlot& t = core_->tweens[i];
  detail::TweenExtra x = core_->tweens.extra(i);
  t.from = fromEulerDeg;
  for (int axis = 0; axis < 3; ++axis)
    t.to[axis] = detail::shortestTurn(fromEulerDeg[axis], toEulerDeg[axis]);
  x.setQuat = std::move(setter);
  return core_->handle(i);
}

Tween TweenEngine::path(glm::vec3 current, std::vector<glm::vec3> waypoints, float duration,
                        PathType type, std::function<void(glm::vec3)> setter, LifeRef target,
                        int resolution) {
  const std::uint32_t i = core_->newTween(TweenKind::Path, duration, std::move(target));
  detail::TweenExtra x = core_->tweens.extra(i);
  x.setVec3 = std::move(setter);

  std::vector<glm::vec3>& points = x.rest.pathPoints;
  const bool prepend = waypoints.empty() || waypoints.front() != current;
  if (prepend) waypoints.insert(waypoints.begin(), current);
  const std::size_t n = waypoints.size();
  const std::size_t steps =
      type == PathType::CatmullRom ? static_cast<std::size_t>(std::max(resolution, 1)) : 1;
  points.reserve((n - 1) * steps + 1);
  points.push_back(waypoints[0]);
  for (std::size_t seg = 0; seg + 1 < n; ++seg) {
    if (type == PathType::Linear) {
      points.push_back(waypoints[seg + 1]);
      continue;
    }
    const glm::vec3& p1 = waypoints[seg];
    const glm::vec3& p2 = waypoints[seg + 1];
    const glm::vec3 p0 = seg == 0 ? waypoints[1] : waypoints[seg - 1];
    const glm::vec3 p3 = seg + 2 < n ? waypoints[seg + 2] : p2 + (p2 - p1);
    for (std::size_t k = 1; k < steps; ++k)
      points.push_back(detail::catmullRom(p0, p1, p2, p3,
                                          static_cast<float>(k) / static_cast<float>(steps)));
    points.push_back(p2);  // exactly on the waypoint, whatever the rounding
  }

  std::vector<float>& lengths = x.rest.pathLengths;
  lengths.reserve(points.size());
  lengths.push_back(0.0f);
  for (std::size_t k = 1; k < points.size(); ++k)
    lengths.push_back(lengths.back() + glm::distance(points[k - 1], points[k]));
  return core_->handle(i);
}

Sequence TweenEngine::sequence() {
  const std::uint32_t i = core_->newSequence();
  return Sequence(core_, i, core_->sequences[i].generation);
}

}  // namespace engine

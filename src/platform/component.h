// Components: the behaviour attached to scene objects. The world calls the lifecycle hooks below
// in a fixed order every frame (see world.h); a component only overrides what it needs, and the
// world's per-frame passes visit only the components whose kind overrides their hook.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Collider;
class GameObject;
class World;
class Routine;

// The per-frame passes of the world, as bits.
enum Phase : std::uint8_t {
  kPhysicsPhase = 1,    // onPhysicsStep
  kFramePhase = 2,      // onFrame
  kLateFramePhase = 4,  // onLateFrame
  kGuiPhase = 8,        // onGui
};
constexpr int kPhaseCount = 4;
constexpr std::uint8_t kAllPhases = 15;

template <class T>
constexpr std::uint8_t phasesOf();

// Component kinds are numbered from 1 as each is first made through makeComponent; 0 is a kind
// made some other way.
std::uint32_t newKindNumber();
template <class T>
std::uint32_t kindNumber() {
  static const std::uint32_t n = newKindNumber();
  return n;
}

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *object_; }
  World& world() const;
  bool created() const { return created_; }
  bool started() const { return started_; }
  // Active when its object is active in the hierarchy.
  bool active() const;
  // Creation batches run lower numbers first; the game root and a few managers go early.
  virtual int creationOrder() const { return 0; }

  // Creation step: once, when the object is first active in the hierarchy (at load, clone or
  // later activation). Within one batch, lower creationOrder() values run first.
  virtual void onCreate() {}
  // Once, before the first per-frame step, only while active.
  virtual void onFirstFrame() {}
  virtual void onFrame() {}
  virtual void onLateFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onGui() {}
  // Trigger events for colliders on this object (see physics.h).
  virtual void onTriggerEnter(Collider& /*other*/) {}
  virtual void onTriggerStay(Collider& /*other*/) {}
  virtual void onTriggerLeave(Collider& /*other*/) {}
  // Just before the object is removed from the scene.
  virtual void onDestroyed() {}
  // The app is about to quit or go to the background (World::suspend): save what is still in
  // flight. Heard by every created component, switched on or not; the game may go on after it.
  virtual void onSuspend() {}

  // Schedules the operation registered under `name` to run after `delay` seconds of game time.
  // An unknown name is logged, not ignored silently.
  void invoke(std::string_view name, float delay);
  // Whether an operation is registered under `name`.
  bool hasAction(std::string_view name) const;
  // Starts a routine owned by this component; it ends when the component's object is destroyed.
  void startRoutine(Routine routine);

 protected:
  // Registers an operation that invoke() can call by name.
  void bindAction(std::string name, std::function<void()> action);

 private:
  friend class GameObject;
  friend class World;
  template <class T, class... Args>
  friend std::unique_ptr<T> makeComponent(Args&&... args);
  template <class T>
  friend bool isA(const Component& c);
  GameObject* object_ = nullptr;
  std::uint32_t kindNumber_ = 0;           // kindNumber of its exact kind, 0 when not made by kind
  bool created_ = false;
  bool started_ = false;
  bool awaitingStart_ = false;        // queued for its first-frame step
  bool listed_ = false;               // visited by the world's passes (started, switched on, alive)
  std::uint8_t phases_ = kAllPhases;  // passes it has work in; a kind made elsewhere gets all
  // Its place in each pass list; kNoSlot while not in it (or not yet, until the lists are rebuilt).
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
  std::array<std::uint32_t, kPhaseCount> phaseSlot_{kNoSlot, kNoSlot, kNoSlot, kNoSlot};
  std::vector<std::pair<std::string, std::function<void()>>> actions_;
};

// The passes whose hook T (or a base between it and Component) overrides. A hook taken from
// Component itself names a member of Component.
template <class T>
constexpr std::uint8_t phasesOf() {
  using Hook = void (Component::*)();
  std::uint8_t p = 0;
  if (!std::is_same_v<decltype(&T::onPhysicsStep), Hook>) p |= kPhysicsPhase;
  if (!std::is_same_v<decltype(&T::onFrame), Hook>) p |= kFramePhase;
  if (!std::is_same_v<decltype(&T::onLateFrame), Hook>) p |= kLateFramePhase;
  if (!std::is_same_v<decltype(&T::onGui), Hook>) p |= kGuiPhase;
  return p;
}

// A component of kind T that the world's passes visit only where T has work. Everything that
// makes components by kind (addComponent, the registry's factories) goes through here.
template <class T, class... Args>
std::unique_ptr<T> makeComponent(Args&&... args) {
  auto c = std::make_unique<T>(std::forward<Args>(args)...);
  c->phases_ = phasesOf<T>();
  c->kindNumber_ = kindNumber<T>();
  return c;
}

// Whether a component is a T (its kind or one derived from it). Asked by getComponent and the
// bot's books many times a frame, so the answer is worked out once per exact kind with a
// dynamic_cast and then read from a table; the game runs on one thread.
template <class T>
bool isA(const Component& c) {
  using U = std::remove_const_t<T>;
  if constexpr (std::is_same_v<U, Component>) {
    return true;
  } else {
    if (c.kindNumber_ == 0) return dynamic_cast<const U*>(&c) != nullptr;
    static std::vector<std::int8_t> known;  // by exact kind: -1 not asked yet, else the answer
    if (c.kindNumber_ >= known.size()) known.resize(c.kindNumber_ + 1, -1);
    std::int8_t& k = known[c.kindNumber_];
    if (k < 0) k = dynamic_cast<const U*>(&c) != nullptr;
    return k != 0;
  }
}

}  // namespace engine

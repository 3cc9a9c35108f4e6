// Components: the behaviour attached to scene objects. The world calls the lifecycle hooks below
// in a fixed order every frame (see world.h); a component only overrides what it needs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class Collider;
class GameObject;
class World;
class Routine;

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
  // Starts a routine owned by this component; it ends when the component's object is destroyed.
  void startRoutine(Routine routine);

 protected:
  // Registers an operation that invoke() can call by name.
  void bindAction(std::string name, std::function<void()> action);

 private:
  friend class GameObject;
  friend class World;
  GameObject* object_ = nullptr;
  bool created_ = false;
  bool started_ = false;
  std::vector<std::pair<std::string, std::function<void()>>> actions_;
};

}  // namespace engine

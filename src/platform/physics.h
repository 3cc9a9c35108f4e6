// Trigger zones: box, sphere and capsule colliders and the enter / stay / leave events they raise
// as movers (objects with a Body) walk through them. No forces, no collision response: the game
// moves everything itself, this module only reports who overlaps whom after each physics step.
//
// Event rules, per physics step (World runs step() after the components' physics steps):
// - A pair of colliders counts only if at least one is a trigger and at least one belongs to a
//   mover: its object, or one of its parents, has an active Body. Two static zones never pair;
//   two colliders of the same mover never pair with each other.
// - enter on the first step they overlap; stay on every later step while they still overlap (not
//   on the enter step: N overlapping steps give 1 enter and N - 1 stays); leave on the first step
//   they no longer overlap. Touching surfaces count as overlapping.
// - Deactivating (object switched off, or Collider::enabled = false) or destroying either
//   collider while they overlap raises NO leave: the pair is forgotten, so switching it back on
//   inside the zone raises a fresh enter, and outside it raises nothing.
// - Each event goes to every created component of both colliders' objects, each receiving the
//   other collider. Order within a step: all leaves, then all enters, then all stays; within
//   each, pairs by the registration order of their colliders (the earlier registered first), and
//   the earlier registered side of a pair hears it first.
// - A callback may switch off or destroy colliders or objects: the rest of the step skips any
//   event whose colliders are gone or inactive by the time it would be delivered.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "platform/object.h"

namespace engine {

class ComponentRegistry;

class Physics;
class World;

enum class ColliderKind { Box, Sphere, Capsule };
// A capsule's long axis in its object's local space; stored in level data as 0, 1, 2 or "x", "y", "z".
enum class Axis { X = 0, Y = 1, Z = 2 };

// A shape fixed to its object: offset by `center` in the object's local space, turned with the
// object and scaled by its lossy scale. Colliders join the world's Physics when created and
// leave it when destroyed.
class Collider : public Component {
 public:
  ~Collider() override;

  glm::vec3 center{0.0f};
  bool isTrigger = false;
  bool enabled = true;  // false behaves like a switched-off object: skipped, pairs forgotten

  ColliderKind kind() const { return kind_; }
  // Whether the collider takes part in this step: created, enabled, active and not being destroyed.
  bool live() const;

  void onCreate() override;
  void onDestroyed() override;

 protected:
  explicit Collider(ColliderKind kind) : kind_(kind) {}

 private:
  friend class Physics;
  const ColliderKind kind_;
  Physics* physics_ = nullptr;  // set while registered
  std::uint64_t id_ = 0;        // registration serial; 0 while not registered
};

// An oriented box; `size` is the full edge length on each local axis.
class BoxCollider : public Collider {
 public:
  BoxCollider() : Collider(ColliderKind::Box) {}
  glm::vec3 size{1.0f};
};

// Scaled by the largest of the object's three scale factors, so it stays a sphere.
class SphereCollider : public Collider {
 public:
  SphereCollider() : Collider(ColliderKind::Sphere) {}
  float radius = 0.5f;
};

// `height` is the full length including both caps along `direction`; a height below twice the
// radius makes it a sphere. The radius scales with the larger of the two cross-axis scales.
class CapsuleCollider : public Collider {
 public:
  CapsuleCollider() : Collider(ColliderKind::Capsule) {}
  float radius = 0.5f;
  float height = 2.0f;
  Axis direction = Axis::Y;
};

// Marks its object (and colliders on its children) as a mover: the player, workers, passengers.
// Movers are moved by game code; `kinematic` is kept for level data and changes nothing here.
class Body : public Component {
 public:
  ~Body() override;
  bool kinematic = false;

  void onCreate() override;
  void onDestroyed() override;

 private:
  friend class Physics;
  Physics* physics_ = nullptr;
};

// Whether the two colliders' world-space shapes overlap right now (touching counts), whatever
// their trigger flags, bodies or activity.
bool overlaps(const Collider& a, const Collider& b);

class Physics {
 public:
  explicit Physics(World& world);
  ~Physics();
  Physics(const Physics&) = delete;
  Physics& operator=(const Physics&) = delete;

  // One physics step's trigger events; the main loop calls it after the components' steps.
  void step();

  // Whether a and b are an entered pair (enter raised, leave not yet, not forgotten).
  bool touching(const Collider& a, const Collider& b) const;
  // The colliders currently paired with c, in registration order.
  void contacts(const Collider& c, std::vector<Collider*>& out) const;
  std::size_t colliderCount() const;

  // Called by colliders and bodies from their creation and destruction steps.
  void add(Collider& collider);
  void remove(Collider& collider);
  void add(Body& body);
  void remove(Body& body);

 private:
  struct State;
  World& world_;
  std::unique_ptr<State> s_;
};

// Level data kinds: BoxCollider, SphereCollider, CapsuleCollider (fields "center", "size",
// "radius", "height", "direction", "isTrigger", "enabled") and Body ("kinematic").
void registerPhysicsComponents(ComponentRegistry& registry);

}  // namespace engine

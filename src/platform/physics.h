// Trigger zones: box, sphere and capsule colliders and their enter / stay / leave events.
#pragma once

namespace engine {

class World;

class Physics {
 public:
  explicit Physics(World& world) : world_(world) {}
  // One physics step's trigger events; the main loop calls it after the components' steps.
  void step();

 private:
  World& world_;
};

}  // namespace engine

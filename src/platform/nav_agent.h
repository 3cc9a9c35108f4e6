// Navigation agent: walks its object towards a destination in a straight line on the floor
// plane, turning it to face the way it walks. The level's walkways are open floor, so there is no
// path search; the game only needs a destination, a stopping distance and the distance left.
// Moves by game time in the per-frame step, so a time scale of 0 holds it still.
#pragma once

#include <glm/glm.hpp>

#include "platform/object.h"

namespace engine {

class ComponentRegistry;

class NavAgent : public Component {
 public:
  float speed = 3.5f;           // world units per second
  float angularSpeed = 720.0f;  // degrees per second
  float stoppingDistance = 0.0f;
  bool isStopped = false;       // holds the agent where it is, keeping its destination

  // Starts walking to `target` (its y is ignored: the agent keeps its own height).
  void setDestination(glm::vec3 target);
  glm::vec3 destination() const { return destination_; }
  bool hasPath() const { return hasPath_; }
  // Forgets the destination; remainingDistance() becomes 0.
  void resetPath();
  // Distance on the floor plane from the object to the destination; 0 without a destination.
  float remainingDistance() const;
  // World velocity of the last frame's move (zero while standing).
  glm::vec3 velocity() const { return velocity_; }

  // Walks until within stoppingDistance. It stops on the first frame that ends within it, so it
  // ends a little inside the stopping distance, never just outside it.
  void onFrame() override;

 private:
  glm::vec3 destination_{0.0f};
  glm::vec3 velocity_{0.0f};
  bool hasPath_ = false;
};

// Level data kind "NavAgent" (fields "speed", "stoppingDistance", "angularSpeed").
void registerNavigationComponents(ComponentRegistry& registry);

}  // namespace engine

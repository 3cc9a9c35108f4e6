// Navigation agent: walks its object towards a destination on the floor plane, turning it to face
// the way it walks. The way is asked of the world's navigation service once, when the destination
// is given: a straight line over open floor, else from corner to corner round the obstacles in
// between (platform/navigation.h). Moves by game time in the per-frame step, so a time scale of 0
// holds it still.
#pragma once

#include <glm/glm.hpp>
#include <vector>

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
  // Distance on the floor plane from the object along its way to the destination; 0 without a
  // destination.
  float remainingDistance() const;
  // The corners still to pass and then the destination, in order.
  const std::vector<glm::vec3>& way() const { return way_; }
  // World velocity of the last frame's move (zero while standing).
  glm::vec3 velocity() const { return velocity_; }

  // Walks until within stoppingDistance. It stops on the first frame that ends within it, so it
  // ends a little inside the stopping distance, never just outside it.
  void onFrame() override;

 private:
  glm::vec3 destination_{0.0f};
  std::vector<glm::vec3> way_;
  glm::vec3 velocity_{0.0f};
  bool hasPath_ = false;
};

// Level data kind "NavAgent" (fields "speed", "stoppingDistance", "angularSpeed").
void registerNavigationComponents(ComponentRegistry& registry);

}  // namespace engine

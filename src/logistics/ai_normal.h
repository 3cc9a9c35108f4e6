// A walker steered by a navigation agent: sent to a destination, it walks ("Walk") until the
// agent is within 1.75 units, then faces its look point and calls Arrived on every physics step
// it stays there. Derived behaviours fill in Arrived.
#pragma once

#include <glm/glm.hpp>

#include "platform/animator.h"
#include "platform/nav_agent.h"
#include "platform/registry.h"

namespace game {

class AINormal : public engine::Component {
 public:
  engine::Ref<engine::NavAgent> agent;  // the agent on the same object
  glm::vec3 tarPos{0.0f};
  glm::vec3 lookPos{0.0f};
  bool collect = false;  // counts as arrived
  float checkRange = 1.75f;
  engine::Ref<engine::Animator> anm;  // "Walk" (read and written), "Car" (read)
  bool waitNav = false;  // a destination was given and the agent has not yet reported it far away
  bool final = false;    // the reverse flag of the last destination

  // Faces world +z on arrival (2 ahead of pos), or -z when reversing (6 behind); a car
  // ("Car" set) faces almost exactly +x.
  void SetTarPos(glm::vec3 pos, bool reverse = false);
  virtual void Arrived() {}
  // Writes where the walker is bound, where its agent is and how far it still has to go.
  virtual void TakeOver();

  void onCreate() override;
  void onPhysicsStep() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

/*
 * Sends a navigation agent to a destination and turns its remaining distance into walking or
 * arrived. SetTarPos stores the goal and the look point and raises waitNav; onPhysicsStep then
 * watches the agent, and treats a short distance as arrival only after that flag has been cleared.
 */
#include "logistics/ai_normal.h"

#include <glm/gtx/string_cast.hpp>

#include "platform/world.h"

namespace game {

void AINormal::onCreate() {
  agent = gameObject().getComponent<engine::NavAgent>();
  if (agent) agent->stoppingDistance = 1.75f;
}

void AINormal::SetTarPos(glm::vec3 pos, bool reverse) {
  tarPos = pos;
  const float f = reverse ? -3.0f : 1.0f;
  const float g = anm && anm->getBool("Car") ? 100.0f : 0.0f;
  lookPos = pos + glm::vec3(0.0f, 0.0f, 2.0f * f) + glm::vec3(g, 0.0f, 0.0f);
  final = reverse;
  if (agent) agent->setDestination(tarPos);
  if (anm) anm->setBool("Walk", true);
  waitNav = true;
}

void AINormal::onPhysicsStep() {
  if (!agent) return;
  if (agent->remainingDistance() > checkRange) {
    collect = false;
    if (anm) anm->setBool("Walk", true);
    // Only a distance above checkRange arms arrival; without the flag, a step that still saw a
    // short distance right after SetTarPos would count as arrived at once.
    waitNav = false;
  } else if (!waitNav) {
    gameObject().lookAt(glm::vec3(lookPos.x, gameObject().position().y, lookPos.z));
    collect = true;
    if (anm) anm->setBool("Walk", false);
    Arrived();
  }
}

void AINormal::TakeOver() {
  const glm::vec3 now = agent ? agent->gameObject().position() : gameObject().position();
  const float dis = agent ? agent->remainingDistance() : 0.0f;
  world().log().write("tar:" + glm::to_string(tarPos) + " now:" + glm::to_string(now) + " dis:" + std::to_string(dis));
}

void AINormal::Register(engine::ComponentRegistry& r) { r.add<AINormal>("AINormal").field("anm", &AINormal::anm); }

}  // namespace game

// One passenger: walks from the bus to its queue position, steps up as the queue moves, offers
// itself in its class's waiting slot once it stands at the front, and on check-in sends its bag
// over the counter and back, shows a reaction, and walks off to the planes. Every walk goes round
// the set's blocks on the way (engine::tweenWalk) and keeps its duration.
//
// Template layout: child 0 holds the model variants, all switched off; each has an Animator
// (bools "CusWalk" and "Bag"); `bags` holds each variant's bag, in variant order.
#pragma once

#include <array>
#include <vector>

#include "platform/animator.h"
#include "platform/registry.h"
#include "platform/tween.h"

namespace game {

class CusManager;
class WaitChecked;

class AICus : public engine::Component {
 public:
  int classNum = 0;
  int posNum = 0;
  engine::Tween moveTweener;  // the latest walk
  engine::Ref<engine::Animator> anm;
  engine::Ref<WaitChecked> waitChecked;
  engine::Ref<CusManager> cusManager;
  int insNum = 0;
  std::vector<engine::Ref<engine::GameObject>> bags;
  engine::Ref<engine::GameObject> bagRoot;
  glm::vec3 bagOriLocalPos{0.0f};

  void Init(int classNum, int posNum, CusManager* cusManager, engine::GameObject& insTrans);
  void GoOne();
  // path[0] is overwritten with the bag's position; path[1] and path[2] are the bag's trip
  // over the counter. planePos is the counter's exit point; its child 0 is the final point.
  void Checked(engine::GameObject& planePos, std::array<glm::vec3, 3> path);

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  glm::vec3 QueueTarget() const;
  void Face(glm::vec3 target);
  void SetWalk(bool walking);
  engine::Tween WalkTo(glm::vec3 target, float seconds, engine::Ease ease);
  void SendBag(std::array<glm::vec3, 3> path);
  void ShowEmo();
};

}  // namespace game

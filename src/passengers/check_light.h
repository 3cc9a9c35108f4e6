// The counter's two signal lights, people and bag: red at rest, both green from 1 s after a
// check-in for 0.6 s. Quick successive check-ins overlap their flashes.
#pragma once

#include "platform/registry.h"

namespace game {

class CheckLight : public engine::Component {
 public:
  engine::Ref<engine::GameObject> redPeo;
  engine::Ref<engine::GameObject> greenPeo;
  engine::Ref<engine::GameObject> redBag;
  engine::Ref<engine::GameObject> greenBag;

  CheckLight();

  void PeopleComing();
  void LightChange();
  void BagComing();
  void PeopleCame();
  void BagCame();

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

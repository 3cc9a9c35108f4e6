// A bus stop of one class index: on order it drives the bus in, lets the passengers off one a
// second into the class's queue, and drives the bus away again. An order that comes while the
// stop is out of service (its parent switched off) waits until the stop first runs.
//
// Layout: child 0 is the arrival point, child 1 the bus (switched off while away). The parent's
// own active flag says whether the stop is in service.
#pragma once

#include "platform/registry.h"

namespace game {

class CusManager;

class AICusIns : public engine::Component {
 public:
  engine::Ref<CusManager> cusManager;
  int classNum = 0;

  bool waitIns = false;
  int waitNum = 0;
  engine::Ref<engine::GameObject> busTrans;
  const glm::vec3 busOriLocalPos{-1.0f, 0.0f, -25.0f};

  // A busload of cusNum passengers: the bus comes in over 2 s, passengers appear at 2, 3, ...,
  // cusNum + 1 s, the bus leaves at cusNum + 2 s and is gone 2 s later.
  void ComeCus(int cusNum);

  void onFirstFrame() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  engine::GameObject* Bus();
};

}  // namespace game

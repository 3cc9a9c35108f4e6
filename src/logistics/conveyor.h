// The fuel conveyor of a wing: counts frames, makes a barrel at the spawn point, carries it along
// the belt and lands it on the Get station's pile, until the belt and the pile together hold
// MaxCount barrels. The wing's oilSpeed level shortens the interval and the ride, oilCapacity
// raises the limit. It also hires the wing's worker, and makes it stronger, as the carrier level
// rises. Sits on the belt, child 0 of child 0 of the fuel site (see fuel_site.h).
#pragma once

#include "platform/registry.h"

namespace game {

class Conveyor : public engine::Component {
 public:
  int classNum = 0;
  engine::Ref<engine::GameObject> spawnTrans;  // fuel site child 3
  engine::Ref<engine::GameObject> sucTrans;    // the Get station, parent of the pile
  int interval = 0;                            // frames counted toward the next barrel
  int aiWorker = 0;                            // the last carrier level handed to the worker

  static int CheckMaxIntervalAt(int level) { return 200 - 30 * level; }
  static float ConveyorSpeedAt(int level) { return 2.0f - 0.2f * static_cast<float>(level); }
  static int MaxCountAt(int oilCapacityLevel) { return 4 * oilCapacityLevel + 4; }

  int ConveyorLevel() const;
  int CheckMaxInterval() const { return CheckMaxIntervalAt(ConveyorLevel()); }
  float ConveyorSpeed() const { return ConveyorSpeedAt(ConveyorLevel()); }
  // Barrels on the belt and in the pile together; also the capacity of both stations.
  int MaxCount() const;

  engine::GameObject* Site() const;
  int OnBelt() const { return static_cast<int>(gameObject().childCount()); }
  int InPile() const { return sucTrans ? static_cast<int>(sucTrans->childCount()) : 0; }

  void onCreate() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  void MakeBarrel();
  void Land(engine::GameObject& barrel);
};

}  // namespace game

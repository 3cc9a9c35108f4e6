// What the guide reads of a wing, found once by the wing template's names: its flight control,
// check-in counter, the fuel site's Get and Put stations, the departure pad and the two shops.
// Any part may be missing (a level without that wing, a broken layout): callers check.
#pragma once

#include <glm/glm.hpp>

#include "platform/registry.h"

namespace game {

class AirportControl;
class CheckedTrigger;
class LevelUpTrigger;
class NewTrigger;
class OirTrigger;

struct WingParts {
  engine::Ref<engine::GameObject> wing;
  engine::Ref<AirportControl> planes;
  engine::Ref<CheckedTrigger> counter;
  engine::Ref<OirTrigger> get, put;
  engine::Ref<NewTrigger> departure;
  engine::Ref<LevelUpTrigger> shops[2];

  static WingParts Of(engine::GameObject& wing);
  // The paths below the wing object the guide reads, for layout checks.
  static constexpr const char* kPaths[] = {"Planes",          "Checkin/Counter", "Fuel/Site/GetGroup/Get",
                                            "Fuel/Site/PutGroup/Put", "Zones/Departure", "Shops/Manager",
                                            "Shops/HR"};

  int ClassNum() const;
  // Barrels in the first plane's tank and on their way to it (lying on the Put station, which
  // feeds them in by itself); -1 while the wing has no plane in service.
  int FuelCounted() const;
  // Passengers checked in for the first plane's boarding, the plane's 10 once boarding closed.
  int Boarded() const;
  bool BoardingOpen() const;
  // Someone queues at the counter or waits at its front slot.
  bool Queued() const;
  bool FuelSiteOn() const;
  bool CounterOn() const;
  bool HasClerk() const;
  bool HasWorker() const;
};

// Where a player stands to be in an object's trigger: the centre of its box collider in the
// world, or the object's own position without one.
glm::vec3 StandPoint(const engine::GameObject& o);

}  // namespace game

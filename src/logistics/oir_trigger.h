// A fuel station: a trigger zone holding barrels (its children, bottom first). At a Get station
// carriers standing in the zone take barrels from the pile, at a Put station they drop theirs,
// one on every 11th counted physics step, whoever is counted (one counter serves everyone in the
// zone). Both hold at most the site's MaxCount; the full marker shows while a station is full
// and the Put station's label reads "held/cap". Child 0 of its station group (see fuel_site.h).
#pragma once

#include <glm/glm.hpp>

#include "platform/physics.h"
#include "platform/registry.h"

namespace game {

enum class GetPut { Get = 0, Put = 1 };

class Conveyor;

class OirTrigger : public engine::Component {
 public:
  GetPut getput = GetPut::Get;
  engine::Ref<engine::GameObject> bigTrans;  // grows while the player stands in the zone
  int interval = 0;
  int maxInterval = 10;

  // The site's MaxCount (0 without a conveyor).
  int PutMaxCount() const;
  int Held() const { return static_cast<int>(gameObject().childCount()); }
  // Where the station's barrel with index k sits: the world position of slot marker k (the last
  // marker for a k beyond them, the station itself without markers).
  static glm::vec3 MarkerPosition(const engine::GameObject& station, int k);

  void onTriggerEnter(engine::Collider& other) override;
  void onTriggerLeave(engine::Collider& other) override;
  void onTriggerStay(engine::Collider& other) override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  // One counted call; true on the call that transfers.
  bool Count();
  void TakeFrom(engine::Collider& other);
  void GiveTo(engine::Collider& other);
};

}  // namespace game

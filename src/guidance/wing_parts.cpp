/*
 * Finds a wing's parts by their paths in one pass and keeps them as references, which the queries
 * then test on each call. The queries store nothing: they read the live state of the flight
 * control, counter, stations and upgrade levels, so an answer can change from one frame to the
 * next. A missing part gives a neutral answer (0, false, or -1 for the fuel) instead of an error.
 */
#include "guidance/wing_parts.h"

#include <algorithm>

#include "core/level_up_manager.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "logistics/oir_trigger.h"
#include "passengers/ai_cus_ins.h"
#include "passengers/checked_trigger.h"
#include "passengers/cus_manager.h"
#include "passengers/wait_checked.h"
#include "platform/physics.h"
#include "unlocking/new_trigger.h"
#include "upgrades/level_up_trigger.h"

namespace game {

namespace {

// A missing object and an object without the component both give an empty reference, so callers
// have one case to test.
template <class T>
engine::Ref<T> at(engine::GameObject& wing, const char* path) {
  engine::GameObject* o = wing.find(path);
  T* c = o ? o->getComponent<T>() : nullptr;
  return c ? engine::Ref<T>(*c) : engine::Ref<T>();
}

}  // namespace

// The indices follow the order of kPaths, so a path moved or inserted there must be moved here
// too.
WingParts WingParts::Of(engine::GameObject& wing) {
  WingParts p;
  p.wing = engine::Ref<engine::GameObject>(wing);
  p.planes = at<AirportControl>(wing, kPaths[0]);
  p.counter = at<CheckedTrigger>(wing, kPaths[1]);
  p.get = at<OirTrigger>(wing, kPaths[2]);
  p.put = at<OirTrigger>(wing, kPaths[3]);
  p.departure = at<NewTrigger>(wing, kPaths[4]);
  p.shops[0] = at<LevelUpTrigger>(wing, kPaths[5]);
  p.shops[1] = at<LevelUpTrigger>(wing, kPaths[6]);
  return p;
}

int WingParts::ClassNum() const { return planes ? planes->classNum : 0; }

// -1 (no plane) differs from 0 (a plane with an empty tank). The sum is capped: with a maximum of
// 6, 4 in the tank and 3 on the station count as 6, not 7.
int WingParts::FuelCounted() const {
  const Airport* first = planes && planes->gameObject().activeInHierarchy() ? planes->FirstPlane() : nullptr;
  if (!first) return -1;
  const int onTheWay = put && put->gameObject().activeInHierarchy() ? put->Held() : 0;
  return std::min(first->oriNum + onTheWay, Airport::maxOriNum);
}

bool WingParts::BoardingOpen() const { return planes && planes->IsWaitCus(); }

int WingParts::Boarded() const {
  if (!planes) return 0;
  return planes->isWaitCus ? planes->cusNum : AirportControl::flyNum;
}

bool WingParts::Queued() const {
  const int cls = ClassNum();
  if (counter && counter->waitChecked && counter->waitChecked->Waiting(cls)) return true;
  const CusManager* m = planes && planes->insCus ? planes->insCus->cusManager.get() : nullptr;
  // Checked before the cast below, which would turn a negative class into a huge index.
  if (!m || cls < 0 || cls >= static_cast<int>(m->cusLists.size())) return false;
  const auto& queue = m->cusLists[static_cast<std::size_t>(cls)];
  // The list can hold empty references, so its size alone does not show that someone queues.
  return std::any_of(queue.begin(), queue.end(), [](const auto& c) { return static_cast<bool>(c); });
}

bool WingParts::FuelSiteOn() const { return get && get->gameObject().activeInHierarchy() && put && put->gameObject().activeInHierarchy(); }
bool WingParts::CounterOn() const { return counter && counter->gameObject().activeInHierarchy(); }
bool WingParts::HasClerk() const { return LevelUpManager::Level(LevelUpName::checker, ClassNum()) > 0; }
bool WingParts::HasWorker() const { return LevelUpManager::Level(LevelUpName::carrier, ClassNum()) > 0; }

glm::vec3 StandPoint(const engine::GameObject& o) {
  if (const auto* box = o.getComponent<engine::BoxCollider>()) {
    // The full matrix carries the object's rotation and scale into the centre; only the height is
    // the object's own. Unrotated and unscaled at (10, 0, 5), a box centred on (0, 1, 2) gives
    // (10, 0, 7).
    glm::vec3 p = glm::vec3(o.worldMatrix() * glm::vec4(box->center, 1.0f));
    p.y = o.position().y;
    return p;
  }
  return o.position();
}

}  // namespace game

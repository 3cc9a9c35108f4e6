// A wing's flight control: the plane queue on its stand slots, boarding and fuelling of the
// first plane, the readiness check, the send-off from the departure zone, the flight along the
// wing's route with its payout of money pieces, and the return to the end of the queue.
//
// Layout of the wing object (the one carrying this component), by child index:
//   0 plane container (child i is plane i; planes after the first start switched off)
//   1 stand slots (child i is where queue place i stands)   2 flight route points, in order
//   3 money pile (the payout's pieces are its children)      4 money slots (where pieces land)
//   7 send point (the guide pointer's target while a plane waits)   8 barrel park (departures)
#pragma once

#include <vector>

#include <glm/glm.hpp>

#include "core/level_rules.h"
#include "core/wing_flights.h"
#include "platform/registry.h"

namespace game {

class AICusIns;
class Airport;

class AirportControl : public WingFlights {
 public:
  // Passengers per flight, the current airport's (core/level_rules.h).
  static inline const int& flyNum = LevelRules::Current().flyNum;

  // Level data.
  int classNum = 0;
  engine::Ref<AICusIns> insCus;        // the wing's bus stop, where passengers are called
  engine::Ref<engine::GameObject> bz;  // switched off at each send-off, on again 1.5 s later
  std::vector<engine::Ref<engine::GameObject>> addOilTrans;  // fuel route; entry 0 is the barrel

  // The flight cycle.
  std::vector<engine::Ref<engine::GameObject>> airports;  // the queue; a flying plane is not in it
  std::vector<glm::vec3> waitPos;                         // stand slots
  std::vector<glm::vec3> path;                            // flight route
  engine::Ref<engine::GameObject> moneyPF;
  bool isWaitCus = true;     // boarding open
  bool delayInsCus = false;  // passengers owed until a plane returns
  int cusNum = 0;            // checked in for this boarding
  bool isWaitOil = false;    // polling until the first plane is ready
  bool isWait = false;       // ready, waiting for the player
  bool oilNotAdd = false;    // fuel refused for 2 s after a return to an empty queue

  AirportControl();

  // The next plane of the container joins the wing (an addPlane zone was paid).
  void AddPlane();
  int ClassNum() const override { return classNum; }
  // Whether the counter may check a passenger in for the first plane.
  bool IsWaitCus() const override;
  // One passenger checked in for the first plane.
  void GetCus() override;
  // The feeder offers a barrel; true when the first plane took it.
  bool AddOilForFirst(engine::GameObject* oil) override;
  // The player stands in the departure zone at pos: sends the first plane if it is ready.
  void PlayerInForward(glm::vec3 pos);
  // Flight time in seconds, shorter with the planeSpeed upgrade.
  float BackTime() const;
  // The flight time of the wing's planes at a planeSpeed level, in seconds.
  static float BackTimeAt(int level) { return static_cast<float>(level) * -0.2f + 20.0f; }

  int AirportsCount() const { return airportsCount; }
  Airport* FirstPlane() const;
  engine::GameObject* SendPoint() const { return gameObject().child(7); }
  engine::GameObject* MoneyPile() const { return gameObject().child(3); }
  // The preferences key of the pieces lying on the money pile.
  std::string MoneyKey() const;

  void onCreate() override;
  void onFrame() override;
  // Saves the pieces on the money pile, those flying from it to the player included (no flush).
  void SaveMoney();

  static void Register(engine::ComponentRegistry& r);

 private:
  void CheckOil();
  void WaitFly(bool _isWait);
  void FlyOne();
  void Return(engine::Ref<engine::GameObject> plane);
  void WaitMove();
  void InsMoney(const engine::GameObject& tarTrans, int times);
  void ShowBz();
  void WaitOil();
  void CallPassengers();
  static void CheckLayout(const AirportControl& c, engine::LayoutCheck& out);

  int airportsCount = 1;
  // Where each stand slot stands in the level, taken when the wing comes into service: a slot
  // woken by a paid pad pops up out of the pad, so at that moment it is not yet in its place.
  std::vector<glm::vec3> slotHome;
  int savedMoney = -1;  // the pile's piece count as last written
};

}  // namespace game

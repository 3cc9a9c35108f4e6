// The passenger road of wing 0 in the shipped level, in a headless game.
#pragma once

#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "flights/airport_control.h"
#include "passengers/ai_cus.h"
#include "passengers/ai_cus_ins.h"
#include "passengers/checked_trigger.h"
#include "passengers/cus_manager.h"
#include "passengers/only_money_get.h"
#include "passengers/wait_checked.h"
#include "platform/engine.h"
#include "support/game_fixture.h"

namespace testing_support {

class PassengerLevel : public GameFixture {
 protected:
  void SetUp() override { begin(); }

  // Starts (or restarts) the game with the airport built and finds wing 0's passenger pieces,
  // one frame in. A quiet road has the first busload the flight control called sent away, so
  // that a test orders its own.
  void begin(bool quiet = true) {
    startBuilt();
    // The zones build the wing in the first frame, and its flight control calls the first busload.
    steps(1);
    stop = world->find("Level1/Airport/Wing0/BusStop/Stop")->getComponent<game::AICusIns>();
    counter = world->find("Level1/Airport/Wing0/Checkin/Counter")->getComponent<game::CheckedTrigger>();
    manager = world->find("Level1/Airport/Passengers")->getComponent<game::CusManager>();
    player = world->find("Level1/PlayerRoot");
    flight = world->find("Level1/Airport/Wing0/Planes")->getComponent<game::AirportControl>();
    if (quiet) {
      world->tweens().killTweensOf(stop->gameObject().lifeRef());
      world->tweens().killTweensOf(stop->gameObject().child(1)->lifeRef());
      stop->gameObject().child(1)->setActive(false);
    }
  }

  game::AICus* waiting() const { return game::WaitChecked::instance->Waiting(0); }
  engine::GameObject& queue() const { return *manager->QueueContainer(0); }
  glm::vec3 position(int n) const { return manager->QueuePosition(0, n)->position(); }
  engine::GameObject& pile() const { return *counter->gameObject().child(0); }
  engine::GameObject& slot(int n) const { return *counter->gameObject().child(1)->child(static_cast<std::size_t>(n)); }
  int savedMoney() const { return world->prefs().getInt("CheckMoney0", -1); }

  // Frames until the waiting slot of class 0 holds a passenger (at most `limit`).
  int untilWaiting(int limit = 1000) {
    for (int i = 1; i <= limit; ++i) {
      world->step();
      if (waiting()) return i;
    }
    return -1;
  }

  // Checks the waiting passenger in the way the counter does.
  void checkIn() {
    game::AICus* cus = waiting();
    ASSERT_NE(cus, nullptr);
    cus->Checked(*counter->cusTar, {glm::vec3(0.0f), glm::vec3(3, 1.5f, 10), glm::vec3(2.5f, 1, 9)});
    game::WaitChecked::instance->SetWaiting(0, nullptr);
  }

  void putPlayer(glm::vec3 p) { player->setPosition(p); }
  glm::vec3 counterZone() const { return counter->gameObject().position() + glm::vec3(-0.9f, 0.0f, 0.1f); }
  glm::vec3 away() const { return {-5.0f, 0.0f, -3.0f}; }

  game::AICusIns* stop = nullptr;
  game::CheckedTrigger* counter = nullptr;
  game::CusManager* manager = nullptr;
  engine::GameObject* player = nullptr;
  game::AirportControl* flight = nullptr;
};

}  // namespace testing_support

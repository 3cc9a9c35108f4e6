// The shipped level's wing 0 with its flight control, stepped at 60 frames a second. Barrels and
// check-ins are handed to the flight control directly, as the feeder and the counter do.
#pragma once

#include <gtest/gtest.h>

#include "core/level_up_manager.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "flights/airport.h"
#include "flights/airport_control.h"
#include "logistics/item_control.h"
#include "player/player_move.h"
#include "support/game_fixture.h"

namespace testing_support {

class WingFixture : public GameFixture {
 protected:
  void SetUp() override { begin(); }

  void begin() {
    startBuilt();
    steps(1);
    engine::GameObject* level = game::M_Main::main->level->Instance();
    ASSERT_NE(level, nullptr);
    wing = level->find("Airport/Wing0/Planes");
    ASSERT_NE(wing, nullptr);
    control = wing->getComponent<game::AirportControl>();
    ASSERT_NE(control, nullptr);
    player = level->find("PlayerRoot");
    ASSERT_NE(player, nullptr);
  }

  void seconds(float s) { steps(static_cast<int>(s * 60.0f + 0.5f)); }
  // Steps until the condition holds; the seconds it took, or -1 after `limit`.
  template <class Fn>
  float until(Fn done, float limit) {
    for (int f = 0; f <= static_cast<int>(limit * 60.0f); ++f) {
      if (done()) return static_cast<float>(f) / 60.0f;
      steps(1);
    }
    return -1.0f;
  }

  engine::GameObject& planeObject(int i) const { return *wing->child(0)->child(static_cast<std::size_t>(i)); }
  game::Airport& plane(int i) const { return *planeObject(i).getComponent<game::Airport>(); }
  glm::vec3 slot(int i) const { return wing->child(1)->child(static_cast<std::size_t>(i))->position(); }
  engine::GameObject& pile() const { return *control->MoneyPile(); }

  engine::GameObject& barrel(glm::vec3 at = {-4, 1, 14}) {
    auto& o = world->createObject("Oil");
    o.setPosition(at);
    o.addComponent<game::ItemControl>();
    return o;
  }
  void fuel(int n) {
    for (int i = 0; i < n; ++i) ASSERT_TRUE(control->AddOilForFirst(&barrel()));
  }
  void board(int n) {
    for (int i = 0; i < n; ++i) control->GetCus();
  }
  // A full tank and ten passengers checked in, shown aboard, and the wing waiting for the player.
  void ready() {
    fuel(6);
    board(10);
    ASSERT_GE(until([&] { return control->isWait; }, 10.0f), 0.0f);
  }
  void send() { control->PlayerInForward(departure()); }
  glm::vec3 departure() const { return wing->find("Departure/Zone")->position(); }

  engine::GameObject* wing = nullptr;
  game::AirportControl* control = nullptr;
  engine::GameObject* player = nullptr;
};

}  // namespace testing_support

// The shipped level's wing 0 fuel site in a headless game, with handles on its parts and helpers
// to stand carriers in its zones and to lay barrels where a test wants them.
#pragma once

#include "core/level_up_manager.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/prefeb_need.h"
#include "logistics/ai_worker.h"
#include "logistics/conveyor.h"
#include "logistics/item_control.h"
#include "logistics/mat_offset.h"
#include "logistics/oil_add.h"
#include "logistics/oir_trigger.h"
#include "logistics/player_hand.h"
#include "support/game_fixture.h"

namespace testing_support {

class FuelSite : public GameFixture {
 protected:
  void SetUp() override { begin(); }

  void begin() {
    startBuilt();
    level = game::M_Main::main->level->Instance();
    site = level->find("Airport/Wing0/Fuel/Site");
    ASSERT_NE(site, nullptr);
    conveyor = site->find("BeltGroup/Belt")->getComponent<game::Conveyor>();
    get = site->find("GetGroup/Get")->getComponent<game::OirTrigger>();
    put = site->find("PutGroup/Put")->getComponent<game::OirTrigger>();
    feeder = site->find("PutGroup")->getComponent<game::OilAdd>();
    worker = site->find("WorkerSpot/Worker")->getComponent<game::AIWorker>();
    scroller = site->find("BeltGroup/Surface")->getComponent<game::MatOffset>();
    player = level->find("PlayerRoot");
    hand = game::PlayerHand::OfPlayer(*player);
    ASSERT_TRUE(conveyor && get && put && feeder && worker && scroller && player && hand);
  }

  static void setLevel(game::LevelUpName kind, int level, int classNum = 0) {
    game::LevelUpManager::SetLevel(kind, classNum, level);
  }

  // A fresh barrel from the game's template, placed under `holder` (a scene root without one).
  engine::GameObject& barrel(engine::GameObject* holder = nullptr) {
    auto& b = world->clone(*game::M_Main::main->prefeb->oil, holder);
    return b;
  }
  void pile(game::OirTrigger& station, int n) {
    for (int i = 0; i < n; ++i) {
      auto& b = barrel(&station.gameObject());
      b.setPosition(game::OirTrigger::MarkerPosition(station.gameObject(), station.Held() - 1));
    }
  }
  void carry(int n) {
    for (int i = 0; i < n; ++i) hand->GetItem(&barrel());
  }

  void standIn(const engine::Component& zone) { player->setPosition(zone.gameObject().position()); }
  void leave() { player->setPosition({0, 0, -3}); }

  // One frame of exactly one physics step.
  void physicsSteps(int n) {
    for (int i = 0; i < n; ++i) world->step(world->physicsStep());
  }

  engine::GameObject* level = nullptr;
  engine::GameObject* site = nullptr;
  game::Conveyor* conveyor = nullptr;
  game::OirTrigger* get = nullptr;
  game::OirTrigger* put = nullptr;
  game::OilAdd* feeder = nullptr;
  game::AIWorker* worker = nullptr;
  game::MatOffset* scroller = nullptr;
  engine::GameObject* player = nullptr;
  game::PlayerHand* hand = nullptr;
};

}  // namespace testing_support

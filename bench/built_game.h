// Games started on a data folder that looks like a player's once (part of) the airport is built:
// the chosen unlock zones saved as paid, rebuilt by the level in its first frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/game_start.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "platform/world.h"
#include "support/zones.h"
#include "unlocking/new_trigger.h"
#include "upgrades/level_up_manager.h"

namespace bench {

using ZonePick = std::function<bool(const game::NewTrigger&)>;

// Starts once to find the level's zones, saves the picked ones as paid (and, with
// `topUpgrades`, every upgrade at its top level and a full wallet), then starts again.
inline std::unique_ptr<engine::World> startBuilt(const app::GameConfig& config, std::string& error,
                                                 const ZonePick& pick, bool topUpgrades) {
  auto world = app::startGame(config, error);
  if (!world) return nullptr;
  if (engine::GameObject* level = game::M_Main::main->level->Instance()) test_support::markZonesPaid(*world, *level, pick);
  if (topUpgrades) {
    for (auto& kind : game::LevelUpManager::allLevel)
      for (int& level : kind) level = game::LevelUpManager::MaxLevel;
    game::LevelUpManager::DataSave();
    world->prefs().setInt("Coin", 1000000);
  }
  world->prefs().flush();
  world.reset();
  return app::startGame(config, error);
}

// Whether a component of kind T is at work somewhere under `o`.
template <class T>
bool anyActive(const engine::GameObject& o) {
  if (o.getComponent<T>() && o.activeInHierarchy()) return true;
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (anyActive<T>(*o.child(i))) return true;
  return false;
}

}  // namespace bench

// Games started on a data folder that looks like a player's once (part of) the airport is built:
// the chosen unlock zones saved as paid, rebuilt by the level in its first frame.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "app/game_start.h"
#include "core/level_up_manager.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "platform/world.h"
#include "support/zones.h"
#include "unlocking/new_trigger.h"

namespace bench {

using ZonePick = std::function<bool(const game::NewTrigger&)>;

// A started game whose level did not load (the checker refused it, or its template is missing)
// has no airport: null then, with the log's account of why in `error`, so a benchmark fails
// instead of timing an empty floor.
inline std::unique_ptr<engine::World> withLevel(std::unique_ptr<engine::World> world, std::string& error) {
  if (!world || (game::M_Main::main && game::M_Main::main->level && game::M_Main::main->level->Instance())) return world;
  const auto& lines = world->log().lines();
  error = "the level did not load:";
  // The last lines say why; a refused level lists every problem before them.
  const std::size_t from = lines.size() > 8 ? lines.size() - 8 : 0;
  for (std::size_t i = from; i < lines.size(); ++i) error += "\n  " + lines[i];
  return nullptr;
}

// Starts once to find the level's zones, saves the picked ones as paid (and, with
// `topUpgrades`, every upgrade at its top level and a full wallet), then starts again.
inline std::unique_ptr<engine::World> startBuilt(const app::GameConfig& config, std::string& error,
                                                 const ZonePick& pick, bool topUpgrades) {
  auto world = withLevel(app::startGame(config, error), error);
  if (!world) return nullptr;
  test_support::markZonesPaid(*world, *game::M_Main::main->level->Instance(), pick);
  if (topUpgrades) {
    for (auto& kind : game::LevelUpManager::allLevel)
      for (int& level : kind) level = game::LevelUpManager::MaxLevel;
    game::LevelUpManager::DataSave();
    world->prefs().setInt("Coin", 1000000);
  }
  world->prefs().flush();
  world.reset();
  return withLevel(app::startGame(config, error), error);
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

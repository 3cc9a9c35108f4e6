/*
 * Writes one cell of a level table and stores the change, testing a before list[a] is read.
 */
#include "core/extend.h"

#include <string>

#include "core/game_context.h"
#include "core/level_up_manager.h"

namespace game {

std::vector<std::vector<int>>& Extend::ChangeValue(std::vector<std::vector<int>>& list, int a, int b, int c) {
  if (a < 0 || static_cast<std::size_t>(a) >= list.size() || b < 0 ||
      static_cast<std::size_t>(b) >= list[static_cast<std::size_t>(a)].size()) {
    World().log().write("ChangeValue: no cell [" + std::to_string(a) + "][" + std::to_string(b) + "]");
    return list;
  }
  list[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)] = c;
  // Saves LevelUpManager::allLevel, not list, so the change is stored only when list is that
  // table.
  LevelUpManager::DataSave();
  return list;
}

}  // namespace game

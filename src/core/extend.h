// Small helpers shared by the game. ChangeValue is the one way the upgrade levels change: it sets
// a cell and saves the whole level table at once.
#pragma once

#include <vector>

namespace game {

class Extend {
 public:
  // list[a][b] = c, then saves every upgrade level; returns list. A cell that does not exist is
  // logged and nothing changes.
  static std::vector<std::vector<int>>& ChangeValue(std::vector<std::vector<int>>& list, int a, int b, int c);
};

}  // namespace game

// The upgrade prices of one wing: for each kind the price of its first, second and third
// purchase, from the airport's rules. A plain record; the level table holds one per wing.
#pragma once

#include <vector>

namespace game {

struct AirportRules;

struct ClassLevelUpNeedData {
  std::vector<int> oilSpeed;
  std::vector<int> cusPay;  // the oilCapacity prices
  std::vector<int> planeSpeed;
  std::vector<int> checker;
  std::vector<int> capacity;
  std::vector<int> carrier;
  // The six arrays above in kind order, once AddList has run.
  std::vector<std::vector<int>> levelUpMeedData;

  // Fills the arrays with fresh copies of the tables of wing classNum (0, 1 or 2; anything else
  // gets wing 0's prices), from the current airport's rules or the ones given.
  void Init(int classNum);
  void Init(int classNum, const AirportRules& rules);
  void AddList();
};

}  // namespace game

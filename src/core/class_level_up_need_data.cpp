#include "core/class_level_up_need_data.h"

#include <iterator>
#include <utility>

#include "core/level_up_name.h"

namespace game {

namespace {

using Prices = std::vector<int>;

// Per wing, in kind order. Fuel speed and capacity share a row, as do the clerk and the worker;
// the carry capacity is airport-wide and only wing 0's row is ever charged.
const Prices kOil[3] = {{300, 500, 700}, {1200, 1500, 1800}, {2200, 2600, 3000}};
const Prices kPlane[3] = {{500, 700, 900}, {1500, 1800, 2100}, {2600, 3000, 3400}};
const Prices kStaff[3] = {{250, 800, 1500}, {1200, 1900, 2600}, {2600, 3200, 3800}};
const Prices kCapacity = {800, 1800, 3000};

}  // namespace

void ClassLevelUpNeedData::Init(int classNum) {
  const int c = classNum >= 0 && classNum < 3 ? classNum : 0;
  oilSpeed = kOil[c];
  cusPay = kOil[c];
  planeSpeed = kPlane[c];
  checker = kStaff[c];
  capacity = kCapacity;
  carrier = kStaff[c];
}

void ClassLevelUpNeedData::AddList() {
  // Each kind's list by name, set in at its row of the kinds table.
  const std::pair<LevelUpName, const Prices*> lists[] = {
      {LevelUpName::oilSpeed, &oilSpeed}, {LevelUpName::oilCapacity, &cusPay}, {LevelUpName::planeSpeed, &planeSpeed},
      {LevelUpName::checker, &checker},   {LevelUpName::capacity, &capacity},  {LevelUpName::carrier, &carrier}};
  static_assert(std::size(lists) == kLevelUpKinds.size(), "a price list for every kind");
  levelUpMeedData.assign(kLevelUpKinds.size(), {});
  for (const auto& [kind, list] : lists) levelUpMeedData[static_cast<std::size_t>(kind)] = *list;
}

}  // namespace game

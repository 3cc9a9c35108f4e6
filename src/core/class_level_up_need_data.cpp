/*
 * Copies one wing's rows out of the airport's rules and arranges them by upgrade kind; Init has to
 * run before AddList, which copies the arrays as they stand.
 */
#include "core/class_level_up_need_data.h"

#include <iterator>
#include <utility>

#include "core/level_rules.h"
#include "core/level_up_name.h"

namespace game {

void ClassLevelUpNeedData::Init(int classNum) { Init(classNum, LevelRules::Current()); }

void ClassLevelUpNeedData::Init(int classNum, const AirportRules& rules) {
  const std::size_t c = classNum >= 0 && classNum < 3 ? static_cast<std::size_t>(classNum) : 0;
  oilSpeed = rules.oilPrices[c];
  cusPay = rules.oilPrices[c];
  planeSpeed = rules.planePrices[c];
  checker = rules.staffPrices[c];
  capacity = rules.capacityPrices;
  carrier = rules.staffPrices[c];
}

void ClassLevelUpNeedData::AddList() {
  // Each kind's list by name, set in at its row of the kinds table.
  const std::pair<LevelUpName, const std::vector<int>*> lists[] = {
      {LevelUpName::oilSpeed, &oilSpeed}, {LevelUpName::oilCapacity, &cusPay}, {LevelUpName::planeSpeed, &planeSpeed},
      {LevelUpName::checker, &checker},   {LevelUpName::capacity, &capacity},  {LevelUpName::carrier, &carrier}};
  // Only the number of entries is checked here. Each list lands by its kind's value, so their
  // order is free, but a kind named twice would leave another's row empty.
  static_assert(std::size(lists) == kLevelUpKinds.size(), "a price list for every kind");
  levelUpMeedData.assign(kLevelUpKinds.size(), {});
  for (const auto& [kind, list] : lists) levelUpMeedData[static_cast<std::size_t>(kind)] = *list;
}

}  // namespace game

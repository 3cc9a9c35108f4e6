#include "upgrades/class_level_up_need_data.h"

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
  for (const Prices* p : {&oilSpeed, &cusPay, &planeSpeed, &checker, &capacity, &carrier})
    levelUpMeedData.push_back(*p);
}

}  // namespace game

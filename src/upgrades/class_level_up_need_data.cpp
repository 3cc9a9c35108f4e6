#include "upgrades/class_level_up_need_data.h"

namespace game {

namespace {

using Prices = std::vector<int>;

// Per wing, in kind order. Fuel speed and capacity share a row, as do the clerk and the worker;
// the carry capacity is airport-wide and only wing 0's row is ever charged.
const Prices kOil[3] = {{300, 500, 700}, {900, 1100, 1300}, {1500, 1700, 1900}};
const Prices kPlane[3] = {{500, 700, 900}, {1100, 1300, 1500}, {1700, 1900, 2100}};
const Prices kStaff[3] = {{1000, 1500, 2000}, {1500, 2000, 2500}, {2000, 2500, 3000}};
const Prices kCapacity = {1000, 2000, 3000};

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

// The six kinds of upgrade. A member's name is also the stem of its preferences keys
// ("oilSpeed0" ... "carrier2"); its value is the row of the level table and of the price tables.
#pragma once

namespace game {

enum class LevelUpName {
  oilSpeed = 0,     // per wing: faster fuel production
  oilCapacity = 1,  // per wing: more barrels at the fuel site
  planeSpeed = 2,   // per wing: shorter flights
  checker = 3,      // per wing: the hired check-in clerk
  capacity = 4,     // whole airport (class index 0 only): the player's carry capacity
  carrier = 5,      // per wing: the hired fuel worker
};

inline constexpr int LevelUpNameCount = 6;

inline const char* LevelUpNameText(LevelUpName n) {
  static const char* const names[LevelUpNameCount] = {"oilSpeed", "oilCapacity", "planeSpeed",
                                                      "checker",  "capacity",    "carrier"};
  const int i = static_cast<int>(n);
  return i >= 0 && i < LevelUpNameCount ? names[i] : "";
}

}  // namespace game

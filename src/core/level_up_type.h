// The two kinds of upgrade shop. The value is also the shop's panel among the shop panel's
// children; what each sells, on which card, is in the kinds table (level_up_name.h).
#pragma once

namespace game {

enum class LevelUpType {
  Manager = 0,  // fuel speed, fuel capacity, plane speed
  HR = 1,       // check-in clerk, carry capacity, carrier worker
};

}  // namespace game

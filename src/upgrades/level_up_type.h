// The two kinds of upgrade shop. The value is also the shop's panel among the shop panel's
// children and the first factor of the kinds it sells: kind = type * 3 + button position.
#pragma once

namespace game {

enum class LevelUpType {
  Manager = 0,  // fuel speed, fuel capacity, plane speed
  HR = 1,       // check-in clerk, carry capacity, carrier worker
};

}  // namespace game

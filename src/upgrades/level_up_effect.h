// What an upgrade does, as its shop card says it: the value at the level bought and at the next
// one ("3.3 → 2.8 s"), or the value reached once it is fully bought. The numbers come from the
// same functions the game uses for each kind, so a card can never promise what the game does
// not do.
#pragma once

#include <string>

namespace game {

// `level` is the kind's level now (0 to maxLevel); past maxLevel - 1 the text shows the value
// reached. Frame counts are told in seconds at 60 frames a second.
std::string UpgradeEffect(int kind, int level, int maxLevel);

}  // namespace game

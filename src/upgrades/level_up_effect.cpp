#include "upgrades/level_up_effect.h"

#include <cstdio>

#include "core/level_up_name.h"
#include "flights/airport_control.h"
#include "logistics/conveyor.h"
#include "logistics/player_hand.h"
#include "passengers/checked_trigger.h"

namespace game {

namespace {

std::string oneDecimal(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", static_cast<double>(v));
  return buf;
}

// A kind's value at a level, as the card shows it; "" where there is none (no clerk yet).
std::string valueAt(LevelUpName kind, int level) {
  switch (kind) {
    case LevelUpName::oilSpeed:
      return oneDecimal(static_cast<float>(Conveyor::CheckMaxIntervalAt(level)) / 60.0f);
    case LevelUpName::oilCapacity:
      return std::to_string(Conveyor::MaxCountAt(level));
    case LevelUpName::planeSpeed:
      return oneDecimal(AirportControl::BackTimeAt(level));
    case LevelUpName::checker:
      // The hired clerk's time a passenger on its own; there is no clerk before level 1.
      return level <= 0 ? "" : oneDecimal(CheckedTrigger::ThresholdAt(level) / CheckedTrigger::ClerkRateAt(level));
    case LevelUpName::capacity:
      return std::to_string(PlayerHand::MaxItmeNumAt(level));
    case LevelUpName::carrier:
      // The conveyor hands the worker its level as the barrels it carries; none before level 1.
      return level <= 0 ? "" : std::to_string(level);
  }
  return "";
}

}  // namespace

std::string UpgradeEffect(int kind, int level, int maxLevel) {
  if (!IsLevelUpName(kind)) return "";
  const auto k = static_cast<LevelUpName>(kind);
  const LevelUpKind& t = LevelUpKindOf(k);
  const auto shown = [&](int l) {
    const std::string v = valueAt(k, l);
    return v.empty() ? std::string("none") : v + t.unit;
  };
  if (level >= maxLevel) return std::string(t.what) + "\n" + shown(level);
  const std::string now = valueAt(k, level), next = valueAt(k, level + 1);
  // One unit at the end: "3.3 \u2192 2.8 s".
  return std::string(t.what) + "\n" + (now.empty() ? "none" : now) + " \xE2\x86\x92 " + next + t.unit;
}

}  // namespace game

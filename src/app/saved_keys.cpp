#include "app/saved_keys.h"

#include <algorithm>
#include <string>

#include "core/level_up_name.h"
#include "core/m_level.h"
#include "platform/audio.h"
#include "platform/services.h"
#include "tools/ga_initializer.h"
#include "unlocking/build_type.h"
#include "upgrades/idle_earnings.h"

namespace app {

namespace {

using engine::PrefRule;

// `key` is `prefix` followed by a number (a zone, wing or class index).
bool numbered(std::string_view key, std::string_view prefix) {
  if (!key.starts_with(prefix)) return false;
  std::string_view n = key.substr(prefix.size());
  if (n.starts_with('-')) n.remove_prefix(1);
  return !n.empty() && std::all_of(n.begin(), n.end(), [](char c) { return c >= '0' && c <= '9'; });
}

constexpr PrefRule anyInt{};
constexpr long long kMaxLevel = 1000000;

}  // namespace

std::optional<PrefRule> savedKeyRule(std::string_view key) {
  // The wallet never holds less than nothing; a fresh game and a level start at 1, and the next
  // level is always one more (a million levels is far beyond any player).
  if (key == "Coin") return PrefRule{PrefRule::Type::Int, 0, INT_MAX, true};
  if (key == "Level") return PrefRule{PrefRule::Type::Int, 1, kMaxLevel, false};
  // The template the saved zones belong to, and the start bonus of the airport being built.
  if (key == game::M_Level::kTemplateKey) return PrefRule{PrefRule::Type::String};
  if (key == game::M_Level::kStartBonusKey) return PrefRule{PrefRule::Type::Int, 0, INT_MAX, true};
  if (key == engine::Haptics::kSettingKey || key == game::GAInitializer::FirstInitGAPrefKey) return anyInt;
  if (key == engine::Audio::kSoundKey || key == engine::Audio::kMusicKey) return anyInt;
  // The wall-clock stamp of the last save (Unix seconds, written out: an int would end in 2038)
  // and the coins earned away that are not collected yet.
  if (key == game::IdleEarnings::kStampKey) return PrefRule{PrefRule::Type::String};
  if (key == game::IdleEarnings::kOfferKey) return PrefRule{PrefRule::Type::Int, 0, INT_MAX, true};
  if (numbered(key, "LevelUpTimes")) return PrefRule{PrefRule::Type::Int, 0, INT_MAX, true};
  // The piles bound their own counts when they lay them out (SavedPileCount).
  for (std::string_view prefix : {"PlaneMoney", "CheckMoney", "lookManager", "lookHR"})
    if (numbered(key, prefix)) return anyInt;
  // A first step done ("GuideDoneFuel").
  if (key.starts_with("GuideDone") && key.size() > 9) return anyInt;
  // A zone's coins still to pay ("ori0"): nothing left to pay (0 or less) is paid, so a value
  // below 0 means the same as 0, and the zone's fill bar takes the difference to its price.
  for (const auto& [name, type] : game::BuildTypeNames())
    if (numbered(key, name)) return PrefRule{PrefRule::Type::Int, 0, INT_MAX, true};
  // An upgrade's level ("checker1"); the upgrade table clamps it to its own levels.
  for (const auto& kind : game::kLevelUpKinds)
    if (numbered(key, kind.key)) return anyInt;
  return std::nullopt;
}

}  // namespace app

// The six kinds of upgrade, in one table: the enum, each kind's name (the stem of its saved keys,
// "oilSpeed0" ... "carrier2"), the shop that sells it and its card there, whether it is one
// level for the whole airport, and what its card says it changes. A kind's value is its row here,
// in the level table and in the price tables.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

#include "core/level_up_type.h"

namespace game {

enum class LevelUpName {
  oilSpeed = 0,     // per wing: faster fuel production
  oilCapacity = 1,  // per wing: more barrels at the fuel site
  planeSpeed = 2,   // per wing: shorter flights
  checker = 3,      // per wing: the hired check-in clerk
  capacity = 4,     // whole airport (class index 0 only): the player's carry capacity
  carrier = 5,      // per wing: the hired fuel worker
};

struct LevelUpKind {
  LevelUpName name;
  const char* key;   // the stem of its saved keys: key + wing
  LevelUpType shop;  // the shop that sells it
  int card;          // its card on that shop's panel, 0 to 2 (the panel's button list)
  bool airportWide;  // one level for the whole airport, kept and priced at class index 0
  const char* what;  // what the card says it changes, and the unit of its value
  const char* unit;
};

inline constexpr std::array<LevelUpKind, 6> kLevelUpKinds{{
    {LevelUpName::oilSpeed, "oilSpeed", LevelUpType::Manager, 0, false, "A barrel every", " s"},
    {LevelUpName::oilCapacity, "oilCapacity", LevelUpType::Manager, 1, false, "Barrels held", ""},
    {LevelUpName::planeSpeed, "planeSpeed", LevelUpType::Manager, 2, false, "Flight time", " s"},
    {LevelUpName::checker, "checker", LevelUpType::HR, 0, false, "Clerk, a passenger", " s"},
    {LevelUpName::capacity, "capacity", LevelUpType::HR, 1, true, "Barrels carried", ""},
    {LevelUpName::carrier, "carrier", LevelUpType::HR, 2, false, "Worker carries", ""},
}};

inline constexpr int LevelUpNameCount = static_cast<int>(kLevelUpKinds.size());
inline constexpr int kLevelUpCards = 3;  // cards on each shop's panel

namespace level_up_detail {
constexpr bool rowsInOrder() {
  for (std::size_t i = 0; i < kLevelUpKinds.size(); ++i) {
    if (static_cast<std::size_t>(kLevelUpKinds[i].name) != i) return false;
    if (kLevelUpKinds[i].card < 0 || kLevelUpKinds[i].card >= kLevelUpCards) return false;
    for (std::size_t j = 0; j < i; ++j)
      if (kLevelUpKinds[j].shop == kLevelUpKinds[i].shop && kLevelUpKinds[j].card == kLevelUpKinds[i].card) return false;
  }
  return true;
}
}  // namespace level_up_detail
static_assert(level_up_detail::rowsInOrder(), "one row per kind in LevelUpName order, each on a card of its own");

// A kind's row; `kind` is one of the six.
constexpr const LevelUpKind& LevelUpKindOf(LevelUpName kind) { return kLevelUpKinds[static_cast<std::size_t>(kind)]; }

// Whether a number is one of the six kinds.
constexpr bool IsLevelUpName(int kind) { return kind >= 0 && kind < LevelUpNameCount; }

// The kind a shop's card sells, or none for a card that is not there.
constexpr std::optional<LevelUpName> LevelUpSoldAt(LevelUpType shop, int card) {
  for (const auto& k : kLevelUpKinds)
    if (k.shop == shop && k.card == card) return k.name;
  return std::nullopt;
}

// The class index a kind's level and prices are kept at for wing classNum.
constexpr int LevelUpClass(LevelUpName kind, int classNum) { return LevelUpKindOf(kind).airportWide ? 0 : classNum; }

// The kind's name, "" for a number that is not a kind.
constexpr const char* LevelUpNameText(LevelUpName kind) {
  return IsLevelUpName(static_cast<int>(kind)) ? LevelUpKindOf(kind).key : "";
}

// The kind of a name ("checker"), or none.
constexpr std::optional<LevelUpName> LevelUpNameFrom(std::string_view key) {
  for (const auto& k : kLevelUpKinds)
    if (key == k.key) return k.name;
  return std::nullopt;
}

}  // namespace game

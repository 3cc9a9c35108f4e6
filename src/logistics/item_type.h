// The kinds of carried item. Child i of an item is its look for kind i.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace game {

enum class ItemType { oil = 0 };

// The names level data uses for the members.
inline std::vector<std::pair<std::string, ItemType>> ItemTypeNames() { return {{"oil", ItemType::oil}}; }

}  // namespace game

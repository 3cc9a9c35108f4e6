// The kinds of unlock zone. Most build alike; `manager` and `hr` open without payment once their
// prerequisites are paid, `next` and odd `addPlane` pads ask for a camera pan when first shown,
// and `addPlane` brings the next plane stand of its wing into service.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game {

enum class BuildType : std::int32_t { ori = 0, cus = 1, plane = 2, manager = 3, hr = 4, next = 5, addPlane = 6 };

// The member's name, the first part of a zone's save key ("plane" + typeNum).
const char* BuildTypeName(BuildType type);
// Level data names of every member, in value order.
std::vector<std::pair<std::string, BuildType>> BuildTypeNames();

}  // namespace game

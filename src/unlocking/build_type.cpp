/*
 * Gives each kind its name and lists the name and value pairs that NewTrigger registers for level
 * data.
 */
#include "unlocking/build_type.h"

namespace game {

const char* BuildTypeName(BuildType type) {
  switch (type) {
    case BuildType::ori: return "ori";
    case BuildType::cus: return "cus";
    case BuildType::plane: return "plane";
    case BuildType::manager: return "manager";
    case BuildType::hr: return "hr";
    case BuildType::next: return "next";
    case BuildType::addPlane: return "addPlane";
  }
  // A value outside the enum lands here and would share ori's save keys.
  return "ori";
}

std::vector<std::pair<std::string, BuildType>> BuildTypeNames() {
  std::vector<std::pair<std::string, BuildType>> names;
  // Relies on values running from 0 without gaps and on addPlane being last; a member after it
  // would be left out.
  for (int i = 0; i <= static_cast<int>(BuildType::addPlane); ++i) {
    const auto t = static_cast<BuildType>(i);
    names.emplace_back(BuildTypeName(t), t);
  }
  return names;
}

}  // namespace game

// The shop hint: shows its hint object (child 0 of child 0) at an upgrade shop until two
// upgrades of the wing are bought, or, placed under the wing's flight control, from then on.
// The purchase count lives in the store ("LevelUpTimes" + class), so the hint's state survives
// restarts.
#pragma once

#include "platform/registry.h"

namespace game {

class SpecilGuide : public engine::Component {
 public:
  bool manager = false;  // true: at a shop zone (the parent); false: under the flight control
  int classNum = 0;      // taken from the shop zone or the flight control at creation

  static std::string CountKey(int classNum) { return "LevelUpTimes" + std::to_string(classNum); }

  void onCreate() override;
  void onFrame() override;

  static void Register(engine::ComponentRegistry& r);

 private:
  engine::GameObject* Hint() const;
};

}  // namespace game

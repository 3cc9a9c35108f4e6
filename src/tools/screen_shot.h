// A level's own screenshot key: while `open` is set, P pauses the game and takes a screenshot
// (besides the developer keys' own). It saves no speed and has no resume key, and is off with
// the developer keys.
#pragma once

#include "platform/registry.h"

namespace game {

class ScreenShot : public engine::Component {
 public:
  bool open = false;

  void onFrame() override;

  static void Register(engine::ComponentRegistry& r) { r.add<ScreenShot>("ScreenShot").field("open", &ScreenShot::open); }
};

}  // namespace game

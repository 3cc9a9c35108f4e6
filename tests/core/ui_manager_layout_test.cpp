// What the level checker says about a HUD short of what the joystick and the coin pulse use.
#include <gtest/gtest.h>

#include <string>

#include "support/layout_check.h"

namespace {

// A HUD whose canvas holds `canvas` (after the coin label) and whose coin label holds `icon`.
std::string hud(const std::string& canvas, const std::string& icon) {
  return R"({"objects": [{"name": "HUD", "components": [{"type": "UI_Manager", "UI_Control": "HUD/Canvas",
      "coinText": "HUD/Canvas/CoinBG/CoinText", "coinBGImg": "HUD/Canvas/CoinBG", "levelText": "HUD/Canvas/CoinBG/CoinText"}],
    "children": [{"name": "Canvas", "children": [)" + canvas + R"({"name": "CoinBG", "components": [{"type": "UiRect"}],
        "children": [{"name": "CoinText", "components": [{"type": "Text"}], "children": [)" + icon + "]}]}]}]}]}";
}

TEST(HudChecks, the_ui_camera_and_the_coin_icon_are_named_when_missing) {
  const std::string camera = R"({"name": "UICamera", "components": [{"type": "Camera", "uiCamera": true}]}, )";
  const std::string icon = R"({"name": "Icon"})";
  const struct {
    const char* what;
    std::string json;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"complete", hud(camera, icon), ""},
      {"no UI camera first in the canvas", hud("", icon), "HUD: UI_Manager: needs the HUD canvas at child 0, with the UI camera"},
      {"a coin label without its icon", hud(camera, ""), "UI_Manager.coinText: needs child 0, the coin icon"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::expectLevelProblem(c.json, c.expected);
  }
}

}  // namespace

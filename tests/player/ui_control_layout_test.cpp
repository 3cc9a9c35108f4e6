// What the level checker says about a joystick short of its ring or knob.
#include <gtest/gtest.h>

#include <string>

#include "support/layout_check.h"

namespace {

std::string joystick(const std::string& children) {
  return R"({"objects": [{"name": "Joystick", "components": [{"type": "UI_Control"}], "children": [)" + children + "]}]}";
}

TEST(JoystickChecks, the_ring_and_the_knob_are_named_when_missing) {
  const struct {
    const char* what;
    std::string json;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"complete", joystick(R"({"name": "Ring"}, {"name": "Knob"})"), ""},
      {"no ring", joystick(""), "Joystick: UI_Control: needs child 0, the ring"},
      {"no knob", joystick(R"({"name": "Ring"})"), "Joystick: UI_Control: needs child 1, the knob"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::expectLevelProblem(c.json, c.expected);
  }
}

}  // namespace

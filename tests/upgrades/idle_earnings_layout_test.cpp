// What the level checker says about a Welcome-back panel short of the texts it fills in.
#include <gtest/gtest.h>

#include <string>

#include "support/layout_check.h"

namespace {

// The children text is pasted between the array's brackets, so it must be comma-separated objects;
// an empty string gives a panel-less WelcomeBack with "children": [].
std::string welcome(const std::string& children) {
  return R"({"objects": [{"name": "WelcomeBack", "components": [{"type": "IdleEarnings"}], "children": [)" + children + "]}]}";
}

TEST(IdleEarningsChecks, the_panel_and_its_two_texts_are_named_when_missing) {
  // A bare member without braces, to be spliced in after a child's name. Leaving it out, as the
  // last case does for Away, gives a child that exists but carries no Text.
  const std::string text = R"("components": [{"type": "Text"}])";
  const struct {
    const char* what;
    std::string json;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"complete", welcome(R"({"name": "Panel", "children": [{"name": "Away", )" + text + R"(}, {"name": "Coins", )" + text + "}]}"), ""},
      {"no panel", welcome(""), "WelcomeBack: IdleEarnings: needs child 0, the Welcome-back panel"},
      {"no amount", welcome(R"({"name": "Panel", "children": [{"name": "Away", )" + text + "}]}"),
       "the panel's child 1 must carry a Text, the amount"},
      {"an away line without its Text", welcome(R"({"name": "Panel", "children": [{"name": "Away"}, {"name": "Coins", )" + text + "}]}"),
       "the panel's child 0 must carry a Text, the away line"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // An empty expected string means the layout must pass.
    testing_support::expectLevelProblem(c.json, c.expected);
  }
}

}  // namespace

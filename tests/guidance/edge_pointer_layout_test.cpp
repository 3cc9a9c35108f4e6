// What the level checker says about an edge pointer short of the children it draws with.
#include <gtest/gtest.h>

#include <string>

#include "support/layout_check.h"

namespace {

// Builds a level with one Edge object carrying an EdgePointer. The children are pasted in as raw
// JSON, so the caller writes the commas between them.
std::string pointer(const std::string& children) {
  return R"({"objects": [{"name": "Edge", "components": [{"type": "EdgePointer"}], "children": [)" + children + "]}]}";
}

TEST(EdgePointerChecks, the_arrow_and_the_price_bubble_with_its_label_are_named_when_missing) {
  const std::string arrow = R"({"name": "Arrow"})";
  // Children count by position: with the arrow alone, child 0 is there and the complaint moves on
  // to child 1. A bubble without its Price child gets past that and fails on the Text.
  const struct {
    const char* what;
    std::string json;
    const char* expected;  // empty: no problem
  } cases[] = {
      {"complete", pointer(arrow + R"(, {"name": "Bubble", "children": [{"name": "Price", "components": [{"type": "Text"}]}]})"), ""},
      {"nothing under it", pointer(""), "Edge: EdgePointer: needs child 0, the arrow"},
      {"no bubble", pointer(arrow), "Edge: EdgePointer: needs child 1, the price bubble"},
      {"a bubble without its label", pointer(arrow + R"(, {"name": "Bubble"})"), "the price bubble (child 1) needs a Text"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing_support::expectLevelProblem(c.json, c.expected);
  }
}

}  // namespace

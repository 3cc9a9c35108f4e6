/*
 * Feeds small hand-written level files to the engine's level checker and compares the problems it
 * reports with expected texts. Each test passes JSON to a helper that writes it to a scratch file,
 * registers the game's component kinds in a fresh world and flattens the reported issues into
 * strings. A second helper then searches those strings for a fragment. Nothing is shared between
 * calls, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/modules.h"
#include "platform/engine.h"
#include "support/scratch_folder.h"

namespace {

// The level checker's report on one level file built with the game's kinds.
std::vector<std::string> problems(const std::string& json) {
  test_support::ScratchFolder scratch;
  const auto file = scratch / "wing.json";
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the checker opens the file.
  std::ofstream(file) << json;
  engine::World world;
  app::registerGameKinds(world.registry());
  std::vector<std::string> out;
  // Joined as "object: field: message", the shape the expected texts rely on: "Wing",
  // "AirportControl" and "child 7" become "Wing: AirportControl: child 7".
  for (const auto& issue : world.resources().check(file)) out.push_back(issue.object + ": " + issue.field + ": " + issue.message);
  return out;
}

// Matches a substring, so a needle may stop before the end of a message; an empty report matches
// nothing.
bool has(const std::vector<std::string>& lines, const std::string& needle) {
  for (const auto& l : lines)
    if (l.find(needle) != std::string::npos) return true;
  return false;
}

}  // namespace

TEST(FlightLayout, a_bare_wing_names_every_missing_part) {
  const auto p = problems(R"({"objects": [{"name": "Wing", "components": [{"type": "AirportControl"}],
      "children": [{"name": "Zone", "components": [{"type": "PlayerWantFly"}]}]}]})");
  for (const char* expected :
       {"Wing: AirportControl: child 0 (the plane container)", "Wing: AirportControl: child 2 (the flight route)",
        "Wing: AirportControl: child 4 must hold at least one money slot", "Wing: AirportControl: child 7",
        "Wing: AirportControl: child 8 must be the barrel park", "Wing: AirportControl.bz: must be set",
        "Wing: AirportControl.addOilTrans", "Wing/Zone: PlayerWantFly: the zone's parent's parent"})
    EXPECT_TRUE(has(p, expected)) << expected;
}

TEST(FlightLayout, planes_need_their_display_effects_and_enough_stand_slots) {
  // P0 is the complete plane, P1 an Airport without children and with oriNum one over its limit of
  // 6, and P2 has no component. One slot for these three planes gives the last problem.
  const auto p = problems(R"({"objects": [{"name": "Wing", "components": [{"type": "AirportControl"}],
      "children": [
        {"name": "Stands", "children": [{"name": "P0", "template": "plane"},
                                        {"name": "P1", "components": [{"type": "Airport", "oriNum": 7}]},
                                        {"name": "P2"}]},
        {"name": "Slots", "children": [{"name": "S0"}]}]}]})");
  EXPECT_TRUE(has(p, "Wing/Stands/P1: Airport: child 1/1/0 must carry the fuel gauge")) << p.size();
  EXPECT_TRUE(has(p, "Wing/Stands/P1: Airport: child 1/2/0 must carry the passenger label"));
  EXPECT_TRUE(has(p, "Wing/Stands/P1: Airport: child 2 must be the flight effect"));
  EXPECT_TRUE(has(p, "Wing/Stands/P1: Airport.oriNum: must be 0..6, got 7"));
  EXPECT_TRUE(has(p, "plane 2 (child 0/2) has no Airport"));
  EXPECT_TRUE(has(p, "child 1 holds 1 stand slots for 3 planes"));
  EXPECT_FALSE(has(p, "Wing/Stands/P0"));  // the shipped plane is complete
}

TEST(FlightLayout, each_add_plane_zone_of_the_wing_needs_a_plane_and_a_stand_slot) {
  // One plane needs no zone and each zone adds one, so two zones need 1 + 2 = 3 planes and 3
  // slots; the wing holds 2 of each.
  const auto p = problems(R"({"objects": [{"name": "Wing", "components": [{"type": "AirportControl"}],
      "children": [
        {"name": "Stands", "children": [{"name": "P0", "template": "plane"}, {"name": "P1", "template": "plane"}]},
        {"name": "Slots", "children": [{"name": "S0"}, {"name": "S1"}]},
        {"name": "Pads", "children": [
          {"name": "Two", "components": [{"type": "NewTrigger", "buildType": "addPlane", "typeNum": 2}]},
          {"name": "Three", "components": [{"type": "NewTrigger", "buildType": "addPlane", "typeNum": 3}]}]}]}]})");
  EXPECT_TRUE(has(p, "Wing/Pads/Two: NewTrigger: the wing has 2 addPlane zones: its child 0 needs 3 planes, it holds 2"));
  EXPECT_TRUE(has(p, "Wing/Pads/Two: NewTrigger: the wing has 2 addPlane zones: its child 1 needs 3 stand slots, it holds 2"));
  // The needle stops before the count, so it would catch either shortage repeated on the second
  // zone.
  EXPECT_FALSE(has(p, "Wing/Pads/Three: NewTrigger: the wing has")) << "said once a wing";
}

TEST(FlightLayout, the_player_needs_its_guide_pointer) {
  struct Case {
    const char* target;  // the field's value in the file, or null to leave it out
    const char* expected;
  } cases[] = {{nullptr, "PlayerMove.target: missing required field"},
               {"null", "PlayerMove.target: must be set: the guide pointer"},
               {"\"./Model\"", "PlayerMove.target: the object has no component of the expected kind"},
               {"\"./Guide\"", nullptr}};
  for (const auto& c : cases) {
    // The comma belongs to the optional part, so the JSON stays valid when the key is left out;
    // the text "null" instead writes the key with a null value.
    const std::string target = c.target ? std::string(R"("target": )") + c.target + ", " : "";
    const auto p = problems(R"({"objects": [{"name": "PlayerRoot", "components": [{"type": "PlayerMove", )" + target +
                            R"("anm": "./Model"}], "children": [
        {"name": "Model", "components": [{"type": "Animator"}]}, {"name": "Guide", "components": [{"type": "Target"}]}]}]})");
    // A failing case tolerates further problems, while the valid one demands an empty report. The
    // message after << is evaluated only on failure, so front() is never called on an empty list.
    if (c.expected) EXPECT_TRUE(has(p, c.expected)) << (c.target ? c.target : "(none)");
    else EXPECT_TRUE(p.empty()) << p.front();
  }
}

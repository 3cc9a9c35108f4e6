/*
 * Checks that the places a player must walk to in a level can be reached over its floor. The first
 * test writes small levels as JSON and compares what the level checker reports with a piece of the
 * expected text. The second loads the shipped levels and calls the reach check directly through a
 * helper. It looks at both results: the problems reported and the list of objects reached.
 */
#include "player/floor_area.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/modules.h"
#include "platform/engine.h"
#include "support/layout_check.h"
#include "unlocking/player_start.h"

using testing_support::expectLevelProblem;

namespace {

// What the level checker walks to from the level's player, and what it reports.
std::vector<const engine::GameObject*> FloorAreaReach(const engine::GameObject& level, const engine::GameObject& player,
                                                      engine::LayoutCheck& out) {
  // Stays empty when the player has no PlayerStart; the check then gets the player's position
  // alone.
  std::vector<const engine::GameObject*> spots;
  if (const auto* start = player.getComponent<game::PlayerStart>())
    for (const auto& s : start->spots) spots.push_back(s.get());
  // The return value lists the objects reached, while problems go to out, so a caller needs both
  // to judge a level.
  return game::FloorArea::CheckReach(level, player.position(), spots, out);
}

// A 20 x 20 floor, the player in its middle, a bin (the player walks up to it) at (0, 6) and the
// pieces of one case between or round them.
std::string level(const std::string& pieces, const std::string& bin = "[0, 0, 6]", const std::string& start = "[0, 0, 0]") {
  // The floor is centred on the origin, so it spans -10 to 10 in x and z. The pieces land inside
  // the children array right after the bin, so each must bring its own leading comma; an empty
  // string still leaves valid JSON.
  return R"({"objects": [{"name": "Level", "children": [
      {"name": "Floor", "scale": [20, 0.1, 20], "components": [{"type": "FloorArea"}]},
      {"name": "PlayerRoot", "position": )" + start + R"(, "components": [{"type": "PlayerStart", "spots": ["Level/Spot"]}]},
      {"name": "Spot", "position": [-4, 0, -4]},
      {"name": "Bin", "position": )" + bin + R"(, "components": [{"type": "Trash"}, {"type": "BoxCollider", "isTrigger": true}]})" +
         pieces + "]}]}";
}

}  // namespace

TEST(FloorReach, the_checker_refuses_a_place_inside_a_block_or_closed_off_from_the_start) {
  // 20 wide on a floor 20 wide: at z 3 it parts the start at z 0 from the bin at z 6 with no way
  // round.
  const std::string wall = R"(, {"name": "Wall", "position": [0, 0, 3], "scale": [20, 1, 0.3], "components": [{"type": "FloorBlock"}]})";
  // Each half is 9 wide and centred 5.5 from the middle, so they cover x -10 to -1 and 1 to 10,
  // leaving a gap of 2 at x 0.
  const std::string wallWithDoor =
      R"(, {"name": "WallL", "position": [-5.5, 0, 3], "scale": [9, 1, 0.3], "components": [{"type": "FloorBlock"}]})"
      R"(, {"name": "WallR", "position": [5.5, 0, 3], "scale": [9, 1, 0.3], "components": [{"type": "FloorBlock"}]})";
  struct Case {
    const char* name;
    std::string json;
    const char* expected;  // a piece of the report; empty: no problem
  };
  // Positions in the reports are (x, z). The kiosk covers x -0.5 to 1.5 and z 5.5 to 6.5, so the
  // bin at (0, 6) is inside it; the bench begins at x 2 and leaves the straight way free. The two
  // inactive walls differ on purpose: a block's own switch removes it, but an inactive parent does
  // not.
  const Case cases[] = {
      {"open floor", level(""), ""},
      {"a bench beside the way", level(R"(, {"name": "Bench", "position": [3, 0, 3], "scale": [2, 1, 0.6], "components": [{"type": "FloorBlock"}]})"), ""},
      {"the bin inside a block", level(R"(, {"name": "Kiosk", "position": [0.5, 0, 6], "scale": [2, 1, 1], "components": [{"type": "FloorBlock"}]})"),
       "Level/Bin: PlayerStart: the bin (0.00, 6.00) lies inside the block Level/Kiosk, where the player cannot walk"},
      {"a wall from edge to edge", level(wall),
       "Level/Bin: PlayerStart: the bin (0.00, 6.00) cannot be reached from the player's start (0.00, 0.00)"},
      {"the wall's doors let the player through", level(wallWithDoor), ""},
      {"a wall switched off counts for nothing",
       level(R"(, {"name": "Wall", "active": false, "position": [0, 0, 3], "scale": [20, 1, 0.3], "components": [{"type": "FloorBlock"}]})"), ""},
      {"a wall of a site not built yet stands all the same",
       level(R"(, {"name": "Site", "active": false, "children": [{"name": "Wall", "position": [0, 0, 3], "scale": [20, 1, 0.3], "components": [{"type": "FloorBlock"}]}]})"),
       "Level/Bin: PlayerStart: the bin (0.00, 6.00) cannot be reached"},
      {"the bin off the floor", level("", "[0, 0, 12]"), "Level/Bin: PlayerStart: the bin (0.00, 12.00) cannot be reached"},
      {"a start spot inside a block", level(R"(, {"name": "Post", "position": [-4, 0, -4], "components": [{"type": "FloorBlock"}]})"),
       "Level/Spot: PlayerStart: the start spot (-4.00, -4.00) lies inside the block Level/Post"},
      {"the player's start inside a block", level(R"(, {"name": "Post", "position": [0, 0, 0], "components": [{"type": "FloorBlock"}]})"),
       "Level/PlayerRoot: PlayerStart: the player's start (0.00, 0.00) lies inside the block Level/Post"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    expectLevelProblem(c.json, c.expected);
  }
}

// Every pay pad (the next airport's gate among them), fuel station, shop stand, departure zone,
// money pile, counter and bin of each shipped airport lies clear of the blocks and can be walked
// to from the player's start.
TEST(FloorReach, every_place_of_the_shipped_airports_can_be_walked_to) {
  struct Issues : engine::LayoutCheck {
    std::string all;
    // Gathers every problem in one string, so a failed comparison with "" prints them all.
    void problem(const std::string& field, const std::string& message) override { all += field + ": " + message + "\n"; }
  };
  for (const char* name : {"Level1", "Level2", "Level3"}) {
    SCOPED_TRACE(name);
    engine::World world;
    // Comes before the load, which needs the game's component kinds to build the level.
    app::registerGameKinds(world.registry());
    engine::GameObject* level = world.resources().loadTemplate(name);
    ASSERT_NE(level, nullptr);
    const engine::GameObject* player = level->find("PlayerRoot");
    ASSERT_NE(player, nullptr);
    Issues issues;
    const auto reached = FloorAreaReach(*level, *player, issues);
    EXPECT_EQ(issues.all, "");
    // False for a path that does not exist as well as for a place not reached. An empty report
    // alone would not show that a place had gone missing from the level.
    const auto has = [&](const std::string& path) {
      const engine::GameObject* o = level->find(path);
      return o && std::find(reached.begin(), reached.end(), o) != reached.end();
    };
    EXPECT_TRUE(has("Airport/Next")) << "the next airport's gate";
    // AddPlane4 is the last plane pad asked for because not every level has a sixth stand.
    for (const char* wing : {"Airport/Wing0/", "Airport/Wing1/", "Airport/Wing2/"})
      for (const char* place : {"Zones/Fuel", "Zones/Checkin", "Zones/Planes", "Zones/Departure", "Zones/Manager", "Zones/HR",
                                "Planes/PlaneZones/AddPlane4", "Shops/Manager", "Shops/HR", "Planes/Departure/Zone",
                                "Planes/MoneyPile", "Checkin/Counter", "Checkin/Counter/MoneyPile", "Fuel/Site/GetGroup/Get",
                                "Fuel/Site/PutGroup/Put", "Fuel/Bin", "Start"})
        EXPECT_TRUE(has(std::string(wing) + place)) << wing << place;
  }
}

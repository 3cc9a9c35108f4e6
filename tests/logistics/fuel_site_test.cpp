// The level checker's view of a fuel site: each thing the site's components rely on, broken in a
// copy of the shipped level, is reported with the object it concerns.
#include "logistics/fuel_site.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "app/modules.h"
#include "platform/engine.h"
#include "support/level_copy.h"

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

const fs::path kResources = fs::path(AIRPORT_SOURCE_DIR) / "resources";

// The object at a path of names below the file's roots.
Json& at(Json& file, const std::string& path) {
  // The array searched for the current name; it moves one level down after each name that is
  // found.
  Json* list = &file["objects"];
  Json* found = nullptr;
  std::size_t from = 0;
  // For "A/B", size 3, the names start at 0 and 2; after "B" the start becomes 4, which is past
  // the size and ends the loop.
  while (from <= path.size()) {
    // Without a further slash find gives npos, and min turns that into the end of the path, so the
    // last name needs no special case.
    const std::size_t slash = std::min(path.find('/', from), path.size());
    const std::string name = path.substr(from, slash - from);
    found = nullptr;
    // The scan doesn't stop at a match, so among siblings of the same name the last one is taken.
    for (auto& o : *list)
      if (o["name"] == name) found = &o;
    // A mistyped path throws here, so a case can't go on with an edit that was never made.
    if (!found) throw std::runtime_error("no " + name + " in " + path);
    from = slash + 1;
    // Skipped after the last name, because operator[] would add a null "children" entry to an
    // object that has none.
    if (from <= path.size()) list = &(*found)["children"];
  }
  // The reference points into the caller's file, so edits through it change that file. It must not
  // be kept across an insert or erase in an array that holds the object.
  return *found;
}

// Removes the first component of the type. If there is none, nothing changes and nothing is
// reported here.
void dropComponent(Json& o, const std::string& type) {
  auto& cs = o["components"];
  for (auto it = cs.begin(); it != cs.end(); ++it)
    if ((*it)["type"] == type) {
      // The erase invalidates the iterator, so the function returns at once instead of continuing
      // the loop.
      cs.erase(it);
      return;
    }
}

// Holds the unbroken level files and turns the checker's findings for edited versions of them into
// text that the cases can compare.
class FuelSiteChecks : public ::testing::Test {
 protected:
  // The problems the checker finds in Level1 built from these files, as "object: field: message".
  std::vector<std::string> problems(const Json& level, const Json& wing) {
    // The queue file is passed on as it was loaded; only the level and the wing vary between
    // cases.
    std::vector<std::string> out;
    for (const auto& i : copy.check(level, wing, copy.queue)) out.push_back(i.object + ": " + i.field + ": " + i.message);
    return out;
  }
  // Cases must edit their own copies of these files, since each later case starts from them again.
  test_support::LevelCopy copy;
};

// Where the wing template keeps the site, and where the checker finds wing 0's copy of it.
const std::string kWingSite = "Wing/Fuel/Site";
const std::string kSite = "Level1/Airport/Wing0/Fuel/Site";
// Each case makes one break, mostly in the wing template, and expects it to be reported on the
// built object in wing 0.
TEST_F(FuelSiteChecks, the_shipped_site_is_sound_and_each_broken_reliance_is_named) {
  // The untouched files must give no problems at all; otherwise a case could pass on a problem
  // that was there before its break.
  EXPECT_EQ(problems(copy.level, copy.wing), std::vector<std::string>{});
  struct Case {
    const char* what;
    // The level comes first, then the wing. Most cases name the wing `l`, but the one for the
    // player's hand names the level so.
    std::function<void(Json& level, Json& wing)> breakIt;
    // The start of the expected report, so the text may stop before the message does.
    std::string expected;
  } cases[] = {
      {"a marker short", [](Json&, Json& l) { at(l, kWingSite + "/GetGroup/Markers")["children"].erase(15); },
       kSite + "/GetGroup/Get: OirTrigger: the station group's child 1 needs at least 16 slot markers"},
      {"no full marker", [](Json&, Json& l) {
         // Children are known by position: erasing from index 2 onwards keeps children 0 and 1, so
         // only the full marker's place is left empty.
         auto& g = at(l, kWingSite + "/GetGroup")["children"];
         g.erase(g.begin() + 2, g.end());
         // The path is looked up afresh after the erase, and index 0 relies on the station being
         // the first component in its list.
         at(l, kWingSite + "/GetGroup/Get")["components"][0]["bigTrans"] = nullptr;
       },
       kSite + "/GetGroup/Get: OirTrigger: the station group needs a full marker as child 2"},
      {"no count label", [](Json&, Json& l) { dropComponent(at(l, kWingSite + "/PutGroup/Sign/Count"), "Text"); },
       kSite + "/PutGroup/Put: OirTrigger: a Put station group needs a count label"},
      {"a feeder without control", [](Json&, Json& l) { at(l, kWingSite + "/PutGroup")["components"][0]["control"] = nullptr; },
       kSite + "/PutGroup: OilAdd.control: the feeder needs the flight control it fuels"},
      {"something on the belt", [](Json&, Json& l) { at(l, kWingSite + "/BeltGroup/Belt")["children"] = Json::array({{{"name", "Junk"}}}); },
       kSite + "/BeltGroup/Belt: Conveyor: the belt holds only carried items; child \"Junk\" is not one"},
      {"something in a pile", [](Json&, Json& l) { at(l, kWingSite + "/PutGroup/Put")["children"] = Json::array({{{"name", "Junk"}}}); },
       kSite + "/PutGroup/Put: OirTrigger: a station's pile holds only carried items"},
      {"something in the hand",
       [](Json& l, Json&) { at(l, "Level1/PlayerRoot/Model")["overrides"]["Hand"]["children"] = Json::array({{{"name", "Cup"}}}); },
       "Level1/PlayerRoot/Model/Hand: PlayerHand: the player's hand holds only carried items; child \"Cup\""},
      {"no spawn point", [](Json&, Json& l) { at(l, kWingSite)["children"].erase(3); },
       kSite + "/BeltGroup/Belt: Conveyor: the fuel site \"" + kSite + "\" needs child 4 -> child 0: the worker"},
      {"stations swapped", [](Json&, Json& l) { at(l, kWingSite + "/GetGroup/Get")["components"][0]["getput"] = "Put"; },
       kSite + "/BeltGroup/Belt: Conveyor: the fuel site's child 1 -> child 0 must be an OirTrigger with getput Get"},
      {"a wing that does not exist", [](Json&, Json& l) { at(l, kWingSite + "/BeltGroup/Belt")["components"][0]["classNum"] = 3; },
       kSite + "/BeltGroup/Belt: Conveyor.classNum: must be a class index 0..2"},
      {"the site not first in its holder",
       [](Json&, Json& l) { auto& f = at(l, "Wing/Fuel")["children"]; f.insert(f.begin(), Json{{"name", "Sign"}}); },
       kSite + "/BeltGroup/Surface: MatOffset: no Conveyor three parents up"},
      {"a bin without a zone", [](Json&, Json& l) { dropComponent(at(l, "Wing/Fuel/Bin"), "BoxCollider"); },
       "Level1/Airport/Wing0/Fuel/Bin: Trash: the bin needs a trigger collider"},
      {"a worker without a body", [](Json&, Json& l) { dropComponent(at(l, kWingSite + "/WorkerSpot/Worker"), "Body"); },
       kSite + "/WorkerSpot/Worker: AIWorker: the worker needs a Body"},
      {"a worker's collider untagged", [](Json&, Json& l) { at(l, kWingSite + "/WorkerSpot/Worker/Zone").erase("tag"); },
       kSite + "/WorkerSpot/Worker: AIWorker: the worker needs a child with a collider tagged \"Worker\""},
      {"a worker without a hand", [](Json&, Json& l) { at(l, kWingSite + "/WorkerSpot/Worker/HandRoot").erase("children"); },
       kSite + "/WorkerSpot/Worker: AIWorker: the worker needs its hand holder at child 0 -> child 0"},
  };
  for (const auto& c : cases) {
    // Assigning Json copies the whole tree, so one case's break can't leak into the next.
    Json level = copy.level, wing = copy.wing;
    c.breakIt(level, wing);
    const auto found = problems(level, wing);
    bool named = false;
    // rfind with position 0 matches only at the start of the text. One match is enough, because a
    // single break may lead to several reports.
    for (const auto& p : found) named = named || p.rfind(c.expected, 0) == 0;
    // On failure all found problems are printed, which shows whether the break went unnoticed or
    // was only worded or placed differently.
    EXPECT_TRUE(named) << c.what << ": expected \"" << c.expected << "\", got:\n"
                       << ::testing::PrintToString(found);
  }
}

}  // namespace

// The level checker on the passenger pieces: each broken layout of the shipped level is
// reported with the object and what it lacks.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "app/modules.h"
#include "platform/engine.h"
#include "support/level_copy.h"
#include "support/scratch_folder.h"

namespace {

using Json = nlohmann::json;

const std::filesystem::path kResources = std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources";

// Comments in the JSON are accepted. A syntax error throws, and so does a missing file, since its
// stream reads as empty input; the test then fails at once.
Json load(const std::filesystem::path& p) {
  std::ifstream in(p);
  return Json::parse(in, nullptr, true, true);
}

// The object at a path of names from the file's root object.
Json& at(Json& doc, const std::string& path) {
  // The walk starts at the first root object, so its own name is left out of the path and an empty
  // path returns it. "Checkin/Counter" cuts at 7, takes "Checkin", goes on from 8, takes "Counter"
  // and ends at 15.
  Json* o = &doc["objects"][0];
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string name = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    Json* next = nullptr;
    // The loop does not stop at a match, so of children with the same name the last is taken. A
    // missing "children" key reads as null, which has nothing to loop over, and ends in the throw
    // below.
    for (auto& c : (*o)["children"])
      if (c["name"] == name) next = &c;
    if (!next) throw std::runtime_error("no " + name + " in " + path);
    o = next;
    start = slash == std::string::npos ? path.size() : slash + 1;
  }
  return *o;
}

// Returns a reference into the document, so a change to the result breaks the document itself. The
// first component of the type wins, and a missing one throws, so that no case passes without
// having broken anything.
Json& component(Json& object, const std::string& type) {
  for (auto& c : object["components"])
    if (c["type"] == type) return c;
  throw std::runtime_error("no " + type);
}

class PassengerLevelCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::WorldConfig c;
    c.resourceDir = kResources;
    world = std::make_unique<engine::World>(c);
    // Level data names game components such as AICusIns, so their kinds are registered before a
    // file is checked.
    app::registerGameKinds(world->registry());
  }
  void TearDown() override {
    // The world goes first: its objects are destroyed before the game's statics are reset.
    world.reset();
    app::resetGameStatics();
  }
  // Gives one line per issue, so an empty string means the checker found nothing. A later call
  // with the same name overwrites the file.
  std::string check(const Json& doc, const std::string& name) {
    const auto path = scratch / name;
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // checker reads the file.
    std::ofstream(path) << doc.dump(1);
    std::string all;
    for (const auto& i : world->resources().check(path)) all += i.format() + "\n";
    return all;
  }
  test_support::ScratchFolder scratch;
  std::unique_ptr<engine::World> world;
};

TEST_F(PassengerLevelCheck, each_missing_piece_of_the_level_is_named) {
  // The pieces live in the wing template (placed three times in Level1) and in each wing's
  // queue template under the level's passenger manager.
  test_support::LevelCopy copy;
  struct Docs {
    Json level, wing, queue;
  };
  const std::string counter = "Checkin/Counter";
  struct Case {
    const char* what;
    // Edits the documents in place; expected is only a part of the report, so other issues may
    // stand beside it.
    std::function<void(Docs&)> breakIt;
    const char* expected;
  } cases[] = {
      {"short queue", [](Docs& d) {
         auto& positions = at(d.queue, "Positions")["children"];
         // Keeps positions 0 to 8, nine in all and one short of a busload. The list must hold at
         // least nine, or begin() + 9 would lie outside it.
         positions.erase(positions.begin() + 9, positions.end());
       },
       "Level1/Airport/Passengers: CusManager: child 0 (\"Class0\", class 0) has 9 queue positions; a busload needs at least 10"},
      {"no bus", [](Docs& d) { at(d.wing, "BusStop/Stop")["children"].erase(1); },
       "Wing/BusStop/Stop: AICusIns: needs child 0, the arrival point, and child 1, the bus"},
      {"a wing without its queue", [](Docs& d) { at(d.level, "Airport/Passengers")["children"].erase(2); },
       "Level1/Airport/Wing2/BusStop/Stop: AICusIns.cusManager: has no queue for class 2"},
      {"bus stop of another class", [](Docs& d) { component(at(d.wing, "BusStop/Stop"), "AICusIns")["classNum"] = 1; },
       "Level1/Airport/Wing0/Planes: AirportControl.insCus: is the bus stop of class 1, the wing is class 0"},
      {"flight control of another class", [](Docs& d) { component(at(d.wing, "Planes"), "AirportControl")["classNum"] = 1; },
       "Counter: CheckedTrigger.airport: is the flight control of class 1, the counter is class 0"},
      {"flights' pile uncollected", [](Docs& d) { at(d.wing, "Planes/MoneyPile")["components"].erase(0); },
       "Planes: AirportControl: the money pile (child 3) needs an OnlyMoneyGet to collect it"},
      {"pickup of another class", [&](Docs& d) { component(at(d.wing, counter + "/MoneyPile"), "OnlyMoneyGet")["classNum"] = 2; },
       "Counter: CheckedTrigger.classNum: is 0 but the money pile's OnlyMoneyGet has 2"},
      {"no money slot", [&](Docs& d) { at(d.wing, counter + "/MoneySlots").erase("children"); },
       "CheckedTrigger: needs child 1 with at least one money slot"},
      {"small barrel park", [&](Docs& d) {
         auto& spots = at(d.wing, counter + "/BarrelPark/Spots")["children"];
         // Keeps spots 0 to 3, four where five are needed.
         spots.erase(spots.begin() + 4, spots.end());
       },
       "child 1 with at least 5 barrel positions"},
      {"exit without its end", [&](Docs& d) { at(d.wing, counter + "/CusTar").erase("children"); },
       "CheckedTrigger.cusTar: needs child 0, the checked passengers' final point"},
      {"one bag trip point", [&](Docs& d) { at(d.wing, counter + "/BagTrip")["children"].erase(1); },
       "needs child 6 with the two points of the bag's trip over the counter"},
      {"clerk on from the start", [&](Docs& d) { at(d.wing, counter + "/ClerkHolder")["active"] = true; },
       "needs child 3, the clerk holder: switched off"},
      {"no lights", [&](Docs& d) { component(at(d.wing, counter), "CheckedTrigger").erase("checkLight"); },
       "CheckedTrigger.checkLight: missing required field"},
      {"pile without its zone", [&](Docs& d) { at(d.wing, counter + "/MoneyPile")["components"].erase(1); },
       "Counter/MoneyPile: OnlyMoneyGet: needs a trigger collider on the money pile"},
  };
  auto report = [&](const Docs& d) {
    std::string all;
    for (const auto& i : copy.check(d.level, d.wing, d.queue)) all += i.format() + "\n";
    return all;
  };
  // The unbroken copy must give no issues, so that what a case finds later comes from its own
  // edit.
  EXPECT_EQ(report({copy.level, copy.wing, copy.queue}), "");
  for (const auto& c : cases) {
    // Fresh copies for each case keep one break from leaking into the next.
    Docs broken{copy.level, copy.wing, copy.queue};
    c.breakIt(broken);
    const std::string found = report(broken);
    EXPECT_NE(found.find(c.expected), std::string::npos) << c.what << ":\n" << found;
  }
}

TEST_F(PassengerLevelCheck, the_passenger_template_needs_a_bag_and_an_animator_per_variant) {
  const Json passenger = load(kResources / "templates" / "passenger.json");
  EXPECT_EQ(check(passenger, "passenger.json"), "");
  Json fewerBags = passenger;
  // Takes the last of four bags, leaving three against four variants.
  fewerBags["objects"][0]["components"][0]["bags"].erase(3);
  EXPECT_NE(check(fewerBags, "passenger.json").find("Passenger: AICus.bags: lists 3 bags for 4 model variants"),
            std::string::npos);
  Json swapped = passenger;
  // A swap keeps the count at four, so only the check of which variant owns a bag can catch it.
  std::swap(swapped["objects"][0]["components"][0]["bags"][0], swapped["objects"][0]["components"][0]["bags"][1]);
  EXPECT_NE(check(swapped, "passenger.json").find("bag 0 is not part of model variant 0"), std::string::npos);
  Json none = passenger;
  at(none, "Models").erase("children");
  // The bags are emptied along with the variants, so the counts agree at zero and the need for at
  // least one variant has to be reported by itself.
  none["objects"][0]["components"][0]["bags"] = Json::array();
  EXPECT_NE(check(none, "passenger.json").find("child 0 must hold at least one model variant"), std::string::npos);
}

}  // namespace

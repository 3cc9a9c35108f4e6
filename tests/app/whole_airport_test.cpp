// The whole airport played by the autoplay bot from a fresh install, as separate processes of the
// game on one data folder: half the budget, a restart, the rest. The same play also runs stretch
// by stretch, each from the state the game saved where that stretch begins (tests/data/saves), so
// that under the sanitizers, where the whole of it takes minutes, the stretches run side by side;
// there the whole playthrough is left to the release round.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/saved_states.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Game minutes the bot gets to open all three wings, from a measured run with room to spare.
constexpr double kBudgetMinutes = 80.0;

// Where the stretches begin: the first zone of wing 1, of wing 2, and the last plane stand of
// wing 2 (all that is left then is the way to the next airport).
constexpr const char* kLevel = "Level1";
const std::vector<std::string> kStretchStarts{"ori2", "ori4", "addPlane12"};

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

class WholeAirport : public ::testing::Test {
 protected:
  // Runs the game binary; the return value is its exit status.
  int game(const std::string& args, const std::string& log) {
    const std::string cmd = std::string(AIRPORT_EXE) + " --headless " + args + " > " + (dir / log).string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // The bot stays on the airport it starts on, unless it may go on to the next.
  int autoplay(double minutes, const std::string& name, const fs::path& data, const std::string& more = "", bool goOn = false) {
    return game(std::string(goOn ? "" : "--stay ") + "--autoplay --seed 7 --minutes " + std::to_string(minutes) + " --report " + (dir / (name + ".json")).string() +
                    " --data-dir " + data.string() + " --dump " + (dir / (name + "-dump.json")).string() + more,
                name + ".txt");
  }
  static nlohmann::json read(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
  }
  // The pieces lying on each money pile, by the pile's path.
  static std::map<std::string, int> pilePieces(const nlohmann::json& dump) {
    std::map<std::string, int> out;
    for (const auto& e : dump["scene"]) {
      const std::string path = e["path"];
      const auto slash = path.rfind('/');
      if (slash == std::string::npos) continue;
      const std::string parent = path.substr(0, slash);
      if (parent.ends_with("MoneyPile") && e.value("active", true)) ++out[parent];
    }
    return out;
  }
  // Log lines that tell of a problem rather than of the game's course.
  static std::vector<std::string> problems(const nlohmann::json& dump) {
    std::vector<std::string> out;
    for (const auto& line : dump["log"]) {
      const std::string l = line;
      for (const char* sign : {"error", "warning", "cannot", "no usable", "has no", "not a valid", "not written",
                               "no object", "no plane", "no shop", "no queue", "no cell"})
        if (l.find(sign) != std::string::npos) {
          out.push_back(l);
          break;
        }
    }
    return out;
  }
  static double unlockTime(const nlohmann::json& report, const std::string& zone) {
    for (const auto& e : report["events"])
      if (e["event"] == "unlock" && e["zone"] == zone) return e["time"];
    return -1.0;
  }

  // A new process on the same folder finds everything where the last one left it: every saved
  // value as it was, and (once their landing flights are over) at least the pieces that lay on
  // each money pile; clerks and workers may have added some meanwhile.
  void restartLosesNothing(const fs::path& data, const nlohmann::json& end) {
    auto peek = [&](int frames) {
      const fs::path copy = dir / ("peek" + std::to_string(frames));
      fs::copy(data, copy, fs::copy_options::recursive);
      EXPECT_EQ(game("--frames " + std::to_string(frames) + " --data-dir " + copy.string() + " --dump " +
                         (copy.string() + ".json"),
                     "peek.txt"),
                0);
      return read(copy.string() + ".json");
    };
    EXPECT_EQ(peek(1)["prefs"], end["prefs"]);
    const auto piles = pilePieces(peek(240));
    for (const auto& [pile, pieces] : pilePieces(end)) {
      const auto it = piles.find(pile);
      EXPECT_GE(it == piles.end() ? 0 : it->second, pieces) << pile;
    }
  }

  // Pacing, as a player with both thumbs would meet it: never five minutes without an unlock or a
  // purchase (counted from `start`, game seconds); from a fresh install also the first pad in half
  // a minute and the first plane sent within three. `reports` are runs one after the other, each
  // with the game time it began at.
  static void paced(const std::vector<std::pair<const nlohmann::json*, double>>& reports, bool fresh) {
    std::vector<double> steps{0.0};
    double firstPlane = -1.0;
    for (const auto& [report, offset] : reports) {
      for (const auto& e : (*report)["events"]) {
        const double t = e["time"].get<double>() + offset;
        if (e["event"] == "unlock" || e["event"] == "purchase") steps.push_back(t);
        if (e["event"] == "plane sent" && firstPlane < 0.0) firstPlane = t;
      }
    }
    ASSERT_GT(steps.size(), 1u);
    if (fresh) {
      EXPECT_LT(steps[1], 30.0) << "the first pad";
      EXPECT_GE(firstPlane, 0.0);
      EXPECT_LT(firstPlane, 180.0) << "the first plane";
    }
    for (std::size_t i = 1; i < steps.size(); ++i)
      EXPECT_LE(steps[i] - steps[i - 1], 300.0) << "nothing new between " << steps[i - 1] << " s and " << steps[i] << " s";
  }

  // Every zone of the level paid, and once the last one is the scene stops growing: passengers,
  // barrels and money pieces come and go, but nothing piles up.
  static void allBuiltAndSettled(const nlohmann::json& report) {
    ASSERT_FALSE(report["zones_left"].empty());
    for (const auto& [zone, left] : report["zones_left"].items()) EXPECT_EQ(left, 0) << zone << " is still locked";
    double built = 0.0;
    for (const auto& e : report["events"])
      if (e["event"] == "unlock") built = e["time"];
    std::vector<int> after;
    for (const auto& s : report["objects"])
      if (s[0].get<double>() > built + 60.0) after.push_back(s[1]);
    ASSERT_GT(after.size(), 120u) << "too little time left after the last unlock to see the scene settle";
    const auto middle = after.begin() + static_cast<std::ptrdiff_t>(after.size() / 2);
    const int early = *std::max_element(after.begin(), middle);
    const int late = *std::max_element(middle, after.end());
    EXPECT_LE(late, early + early / 20) << "the scene grew from " << early << " to " << late << " objects";
  }

  test_support::ScratchFolder scratch;
  fs::path dir = scratch.path();
};

TEST_F(WholeAirport, the_bot_opens_all_three_wings_and_a_restart_halfway_loses_nothing) {
  if (kSanitized) GTEST_SKIP() << "under the sanitizers the stretches (WholeAirportByStretch) play it side by side";
  const fs::path data = dir / "data";
  const double half = kBudgetMinutes / 2.0;
  std::string keys;
  for (const auto& k : kStretchStarts) keys += (keys.empty() ? "" : ",") + k;
  const std::string saves = " --save-after " + keys + " --saves " + (dir / "saves").string();
  ASSERT_EQ(autoplay(half, "first", data, saves), 0) << "see first.txt";
  const auto first = read(dir / "first.json");
  const auto firstEnd = read(dir / "first-dump.json");
  restartLosesNothing(data, firstEnd);

  ASSERT_EQ(autoplay(kBudgetMinutes - half, "second", data, saves), 0) << "see second.txt";
  const auto second = read(dir / "second.json");
  const auto secondEnd = read(dir / "second-dump.json");

  // Every coin accounted for, across the restart too.
  EXPECT_TRUE(first["accounting"]["balanced"].get<bool>()) << first["accounting"].dump();
  EXPECT_TRUE(second["accounting"]["balanced"].get<bool>()) << second["accounting"].dump();
  EXPECT_EQ(second["accounting"]["start"], first["accounting"]["final"]);

  // All three wings open, with planes sent from each.
  for (const char* wing : {"0", "1", "2"}) {
    const int sent = first["planes_sent"].value(wing, 0) + second["planes_sent"].value(wing, 0);
    EXPECT_GT(sent, 0) << "no plane sent from wing " << wing;
  }
  paced({{&first, 0.0}, {&second, half * 60.0}}, true);
  EXPECT_EQ(problems(firstEnd), std::vector<std::string>{});
  EXPECT_EQ(problems(secondEnd), std::vector<std::string>{});
  allBuiltAndSettled(second);

  // The stretches start from states saved on this same way through the level: where the level's
  // zones or saved values have changed since, scripts/saved_states.sh writes them again.
  for (const auto& key : kStretchStarts) {
    const auto now = test_support::savedKeys(test_support::savedStore(dir / "saves" / key));
    ASSERT_FALSE(now.empty()) << "the bot never unlocked " << key;
    EXPECT_EQ(test_support::savedKeys(test_support::savedStore(test_support::savedState(kLevel, key))), now)
        << "tests/data/saves/" << kLevel << "/" << key << " is out of date: run scripts/saved_states.sh build/release/airport "
        << kLevel << " " << keys << " " << kBudgetMinutes;
  }
}

TEST_F(WholeAirport, the_same_seed_and_data_folder_give_the_same_report) {
  ASSERT_EQ(autoplay(3.0, "a", dir / "a"), 0);
  ASSERT_EQ(autoplay(3.0, "b", dir / "b"), 0);
  EXPECT_EQ(read(dir / "a.json"), read(dir / "b.json"));
}

// One stretch of the level: from a saved state (or a fresh install) until a zone is unlocked (or,
// for the last, everything is built and the scene has had time to settle).
struct Stretch {
  const char* name;
  const char* from;   // saved state's zone key ("airport2": the airport's start); empty: a fresh install
  const char* until;  // the zone that ends it; empty: the last stretch
  double minutes;     // measured, with room to spare
  std::vector<const char*> wingsSending;  // wings that must send planes in it
  const char* level = kLevel;  // the saved states' level
  // For the last stretch: the template the bot goes on to through GO once every zone is paid and
  // every upgrade bought; empty: it stays, and the scene must settle.
  const char* goesOnTo = "";
};

// Names a stretch in test listings, in place of its bytes.
void PrintTo(const Stretch& s, std::ostream* out) { *out << s.level << " " << s.name; }

class WholeAirportByStretch : public WholeAirport, public ::testing::WithParamInterface<Stretch> {};

std::string stretchName(const ::testing::TestParamInfo<Stretch>& info) { return info.param.name; }

TEST_P(WholeAirportByStretch, plays_on_from_where_the_last_one_saved) {
  const Stretch& s = GetParam();
  const fs::path data = dir / "data";
  const bool fresh = std::string(s.from).empty();
  const bool goesOn = std::string(s.goesOnTo) != "";
  // Under the sanitizers the later airports play only their way on through GO; the release round
  // plays them whole.
  if (kSanitized && std::string(s.level) != kLevel && !goesOn)
    GTEST_SKIP() << "under the sanitizers only the later airports' last stretches play";
  if (!fresh) {
    ASSERT_TRUE(test_support::startFromSavedState(s.level, s.from, data)) << "no saved state " << s.from;
  }
  ASSERT_EQ(autoplay(s.minutes, "run", data, "", goesOn), 0) << "see run.txt";
  const auto report = read(dir / "run.json");
  const auto end = read(dir / "run-dump.json");

  EXPECT_TRUE(report["accounting"]["balanced"].get<bool>()) << report["accounting"].dump();
  if (!fresh) {
    EXPECT_EQ(report["accounting"]["start"], test_support::savedStore(test_support::savedState(s.level, s.from))["ints"]["Coin"]);
  }
  if (goesOn) {
    // Every zone paid and every upgrade of every wing bought, then on through GO.
    const auto& airports = report["airports"];
    ASSERT_GE(airports.size(), 2u) << "the bot never went on from " << s.level;
    EXPECT_EQ(airports[0]["template"], s.level);
    for (const auto& [zone, left] : airports[0]["zones_left"].items()) EXPECT_EQ(left, 0) << zone << " is still locked";
    EXPECT_EQ(airports[0]["upgrades_left"], 0);
    EXPECT_TRUE(report["pacing"]["airports"][0]["all_upgrades_bought"].get<bool>());
    EXPECT_EQ(airports[1]["template"], s.goesOnTo);
  } else if (std::string(s.until).empty()) {
    allBuiltAndSettled(report);
  } else {
    EXPECT_GE(unlockTime(report, s.until), 0.0) << s.until << " is still locked after " << s.minutes << " minutes";
  }
  for (const char* wing : s.wingsSending) EXPECT_GT(report["planes_sent"].value(wing, 0), 0) << "no plane sent from wing " << wing;
  paced({{&report, 0.0}}, fresh);
  EXPECT_EQ(problems(end), std::vector<std::string>{});
  if (fresh) restartLosesNothing(data, end);
}

INSTANTIATE_TEST_SUITE_P(Level1, WholeAirportByStretch,
                         ::testing::Values(Stretch{"wing0", "", "ori2", 11.0, {"0"}},
                                           Stretch{"wing1", "ori2", "ori4", 26.0, {"0", "1"}},
                                           Stretch{"wing2", "ori4", "addPlane12", 26.0, {"0", "1", "2"}},
                                           Stretch{"next_airport", "addPlane12", "", 28.0, {"0", "1", "2"}}),
                         stretchName);

// The other two airports stretch by stretch, each from the start GO leaves it at (the saved
// states airport2 and airport3, taken on from the last stretch of the airport before) to GO
// again: every zone paid and every upgrade of every wing bought on the way. Seaside's wings have
// a sixth stand each, so its last plane stand is addPlane15; Snowpeak's wing 2 builds its sixth
// stand (addPlane15) after addPlane12 and the way on after that, so its stretches split at
// addPlane12 into two of about the same length.
INSTANTIATE_TEST_SUITE_P(Level2, WholeAirportByStretch,
                         ::testing::Values(Stretch{"wing0", "airport2", "ori2", 14.0, {"0"}, "Level2"},
                                           Stretch{"wing1", "ori2", "ori4", 30.0, {"0", "1"}, "Level2"},
                                           Stretch{"wing2", "ori4", "addPlane15", 44.0, {"0", "1", "2"}, "Level2"},
                                           Stretch{"next_airport", "addPlane15", "", 12.0, {"0", "1", "2"}, "Level2", "Level3"}),
                         stretchName);
INSTANTIATE_TEST_SUITE_P(Level3, WholeAirportByStretch,
                         ::testing::Values(Stretch{"wing0", "airport3", "ori2", 16.0, {"0"}, "Level3"},
                                           Stretch{"wing1", "ori2", "ori4", 32.0, {"0", "1"}, "Level3"},
                                           Stretch{"wing2", "ori4", "addPlane12", 32.0, {"0", "1", "2"}, "Level3"},
                                           Stretch{"next_airport", "addPlane12", "", 21.0, {"0", "1", "2"}, "Level3", "Level2"}),
                         stretchName);

}  // namespace

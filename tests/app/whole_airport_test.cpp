// The whole airport played by the autoplay bot from a fresh install, as separate processes of the
// game on one data folder: half the budget, a restart, the rest.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Game minutes the bot gets to open all three wings, from a measured run with room to spare.
constexpr double kBudgetMinutes = 80.0;

class WholeAirport : public ::testing::Test {
 protected:
  // Runs the game binary; the return value is its exit status.
  int game(const std::string& args, const std::string& log) {
    const std::string cmd = std::string(AIRPORT_EXE) + " --headless " + args + " > " + (dir / log).string() + " 2>&1";
    const int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  int autoplay(double minutes, const std::string& name, const fs::path& data) {
    return game("--autoplay --seed 7 --minutes " + std::to_string(minutes) + " --report " + (dir / (name + ".json")).string() +
                    " --data-dir " + data.string() + " --dump " + (dir / (name + "-dump.json")).string(),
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

  test_support::ScratchFolder scratch;
  fs::path dir = scratch.path();
};

TEST_F(WholeAirport, the_bot_opens_all_three_wings_and_a_restart_halfway_loses_nothing) {
  const fs::path data = dir / "data";
  const double half = kBudgetMinutes / 2.0;
  ASSERT_EQ(autoplay(half, "first", data), 0) << "see first.txt";
  const auto first = read(dir / "first.json");
  const auto firstEnd = read(dir / "first-dump.json");

  // A new process on the same folder finds everything where the first one left it: every saved
  // value as it was, and (once their landing flights are over) at least the pieces that lay on
  // each money pile; clerks and workers may have added some meanwhile.
  auto peek = [&](int frames) {
    const fs::path copy = dir / ("peek" + std::to_string(frames));
    fs::copy(data, copy, fs::copy_options::recursive);
    EXPECT_EQ(game("--frames " + std::to_string(frames) + " --data-dir " + copy.string() + " --dump " +
                       (copy.string() + ".json"),
                   "peek.txt"),
              0);
    return read(copy.string() + ".json");
  };
  EXPECT_EQ(peek(1)["prefs"], firstEnd["prefs"]);
  const auto piles = pilePieces(peek(240));
  for (const auto& [pile, pieces] : pilePieces(firstEnd)) {
    const auto it = piles.find(pile);
    EXPECT_GE(it == piles.end() ? 0 : it->second, pieces) << pile;
  }

  ASSERT_EQ(autoplay(kBudgetMinutes - half, "second", data), 0) << "see second.txt";
  const auto second = read(dir / "second.json");
  const auto secondEnd = read(dir / "second-dump.json");

  // Every coin accounted for, across the restart too.
  EXPECT_TRUE(first["accounting"]["balanced"].get<bool>()) << first["accounting"].dump();
  EXPECT_TRUE(second["accounting"]["balanced"].get<bool>()) << second["accounting"].dump();
  EXPECT_EQ(second["accounting"]["start"], first["accounting"]["final"]);

  // All three wings open: every zone of the level paid, and planes sent from each wing.
  ASSERT_FALSE(second["zones_left"].empty());
  for (const auto& [zone, left] : second["zones_left"].items()) EXPECT_EQ(left, 0) << zone << " is still locked";
  for (const char* wing : {"0", "1", "2"}) {
    const int sent = first["planes_sent"].value(wing, 0) + second["planes_sent"].value(wing, 0);
    EXPECT_GT(sent, 0) << "no plane sent from wing " << wing;
  }

  // Pacing, as a player with both thumbs would meet it: the first pad in half a minute, the
  // first plane sent within three, and never five minutes without an unlock or a purchase.
  std::vector<double> steps{0.0};
  double firstPlane = -1.0;
  for (const auto* report : {&first, &second}) {
    const double offset = report == &first ? 0.0 : half * 60.0;
    for (const auto& e : (*report)["events"]) {
      const double t = e["time"].get<double>() + offset;
      if (e["event"] == "unlock" || e["event"] == "purchase") steps.push_back(t);
      if (e["event"] == "plane sent" && firstPlane < 0.0) firstPlane = t;
    }
  }
  ASSERT_GT(steps.size(), 1u);
  EXPECT_LT(steps[1], 30.0) << "the first pad";
  EXPECT_GE(firstPlane, 0.0);
  EXPECT_LT(firstPlane, 180.0) << "the first plane";
  for (std::size_t i = 1; i < steps.size(); ++i)
    EXPECT_LE(steps[i] - steps[i - 1], 300.0) << "nothing new between " << steps[i - 1] << " s and " << steps[i] << " s";

  EXPECT_EQ(problems(firstEnd), std::vector<std::string>{});
  EXPECT_EQ(problems(secondEnd), std::vector<std::string>{});

  // Once the last zone is paid the scene stops growing: passengers, barrels and money pieces come
  // and go, but nothing piles up.
  double built = 0.0;
  for (const auto& e : second["events"])
    if (e["event"] == "unlock") built = e["time"];
  std::vector<int> after;
  for (const auto& s : second["objects"])
    if (s[0].get<double>() > built + 60.0) after.push_back(s[1]);
  ASSERT_GT(after.size(), 120u) << "too little time left after the last unlock to see the scene settle";
  const auto middle = after.begin() + static_cast<std::ptrdiff_t>(after.size() / 2);
  const int early = *std::max_element(after.begin(), middle);
  const int late = *std::max_element(middle, after.end());
  EXPECT_LE(late, early + early / 20) << "the scene grew from " << early << " to " << late << " objects";
}

TEST_F(WholeAirport, the_same_seed_and_data_folder_give_the_same_report) {
  ASSERT_EQ(autoplay(3.0, "a", dir / "a"), 0);
  ASSERT_EQ(autoplay(3.0, "b", dir / "b"), 0);
  EXPECT_EQ(read(dir / "a.json"), read(dir / "b.json"));
}

}  // namespace

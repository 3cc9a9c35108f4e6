#include "app/balance_report.h"

#include <gtest/gtest.h>

namespace {

// A 25-minute run: wing 0's first pad, a clerk, wing 1, a plane, a purchase, wing 2's pad last.
nlohmann::json fixture(bool complete) {
  return {
      {"time", 1500.0},
      {"events",
       {{{"time", 10.0}, {"event", "unlock"}, {"zone", "ori0"}, {"object", "Level1/Airport/Wing0/Zones/Fuel"}},
        {{"time", 100.0}, {"event", "purchase"}, {"kind", "checker"}, {"class", 0}, {"level", 1}},
        {{"time", 400.0}, {"event", "unlock"}, {"zone", "ori2"}, {"object", "Level1/Airport/Wing1/Zones/Fuel"}},
        {{"time", 450.0}, {"event", "plane sent"}, {"class", 0}},
        {{"time", 700.0}, {"event", "purchase"}, {"kind", "oilSpeed"}, {"class", 1}, {"level", 1}},
        {{"time", 1000.0}, {"event", "unlock"}, {"zone", "ori4"}, {"object", "Level1/Airport/Wing2/Zones/Fuel"}}}},
      {"coins", {{0.0, 1000}, {700.0, 40}, {1500.0, 900}}},
      {"zones_left", {{"ori0", 0}, {"ori2", 0}, {"ori4", complete ? 0 : 300}}},
      {"accounting", {{"final", 123}}},
  };
}

TEST(BalanceReport, figures_of_a_run_that_built_everything) {
  const auto f = app::pacingFigures(fixture(true));
  EXPECT_EQ(f["rewards_per_5_minutes"], (std::vector<int>{2, 1, 1, 1, 0}));  // the plane is no reward
  // Waits from the start: 10, 90, 300, 300, 300; the first of the longest counts.
  EXPECT_EQ(f["longest_gap"], (nlohmann::json{{"seconds", 300.0}, {"from", 100.0}, {"to", 400.0}}));
  EXPECT_EQ(f["longest_gap_first_30_minutes"], 300.0);
  EXPECT_EQ(f["fewest_rewards_in_5_minutes"], 1);  // the whole 5 minutes before the last zone at 16:40
  EXPECT_EQ(f["first_hire"], 100.0);
  EXPECT_EQ(f["wing_opens"], (nlohmann::json{{"1", 400.0}, {"2", 1000.0}}));
  EXPECT_EQ(f["whole_airport"], 1000.0);
  EXPECT_EQ(f["unspent_coins"], 123);
}

TEST(BalanceReport, a_run_with_zones_left_is_still_waiting_at_its_end) {
  const auto f = app::pacingFigures(fixture(false));
  EXPECT_TRUE(f["whole_airport"].is_null());
  EXPECT_EQ(f["longest_gap"], (nlohmann::json{{"seconds", 500.0}, {"from", 1000.0}, {"to", 1500.0}}));
  EXPECT_EQ(f["fewest_rewards_in_5_minutes"], 0);  // minutes 20 to 25 had none

  // No reward at all, no hire, nothing to count.
  const auto empty = app::pacingFigures({{"time", 0.0}});
  EXPECT_EQ(empty["rewards_per_5_minutes"], nlohmann::json::array());
  EXPECT_TRUE(empty["first_hire"].is_null());
  EXPECT_TRUE(empty["fewest_rewards_in_5_minutes"].is_null());
}

TEST(BalanceReport, table_and_chart_show_every_run_with_departures_apart_from_purchases) {
  auto done = fixture(true);
  done["pacing"] = app::pacingFigures(done);
  const std::vector<app::BalanceRun> runs{{"seed 1", done}, {"seed 2", fixture(false)}};
  const std::string table = app::pacingTable(runs);
  EXPECT_NE(table.find("| seed 1 | 1:40 | 6:40 | 16:40 | 16:40 | 5:00 (1:40) | 5:00 | 1 | 123 |"), std::string::npos)
      << table;
  EXPECT_NE(table.find("| seed 2 | 1:40 | 6:40 | 16:40 | - | 8:20 (16:40) | 8:20 | 0 | 123 |"), std::string::npos)
      << table;

  const std::string svg = app::balanceChart(runs);
  auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (auto at = svg.find(what); at != std::string::npos; at = svg.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count("<polyline"), 2u);
  EXPECT_EQ(count("stroke=\"#8E5BD9\""), 4u);  // two purchases a run, in the legend's purple
  EXPECT_EQ(count("stroke=\"#E0A800\""), 6u);  // three unlocks a run, gold
  EXPECT_EQ(count("stroke=\"#7A8494\""), 2u);  // the planes, grey
  EXPECT_NE(svg.find("purple: purchases"), std::string::npos);
  EXPECT_NE(svg.find("grey: planes sent"), std::string::npos);
}

}  // namespace

// What the autoplay bot's reports say about pacing: the figures a level designer tunes prices
// against (rewards per 5 minutes, the longest wait for one, the first hire, coins left over),
// worked out from a report's events alone, and the table and chart that show several runs side
// by side. Pure functions of the reports, so a small hand-made report tests them.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace app {

// One bot run: its name in the table and chart ("seed 3") and its report.
struct BalanceRun {
  std::string label;
  nlohmann::json report;
};

// A reward is an unlock or a purchase. The figures of one report:
//   rewards_per_5_minutes  rewards in each 5 minutes of the run, from its start
//   longest_gap            {seconds, from, to}: the longest wait for a reward, from the run's
//                          start to the last zone (to the run's end while zones are left)
//   longest_gap_first_30_minutes  the same for waits that begin in the first 30 minutes
//   fewest_rewards_in_5_minutes   over the whole 5 minutes up to the last zone (run's end)
//   first_hire             game time of the first clerk or worker bought, or null
//   wing_opens             {"1": t, "2": t}: the first unlock in each later wing
//   whole_airport          game time of the last unlock once every zone is paid, or null
//   unspent_coins          the wallet at the run's end
//   airports               for a report that names its airports (the bot's "airports"): the
//                          figures above for each airport from its own start, with its level,
//                          template, start, when it was left (null for the last one), the
//                          upgrades still for sale then and whether every one was bought
nlohmann::json pacingFigures(const nlohmann::json& report);
// The figures of the run as one airport, whatever airports it names.
nlohmann::json runFigures(const nlohmann::json& report);

// A Markdown table, one row per run, of the figures above (times as m:ss).
std::string pacingTable(const std::vector<BalanceRun>& runs);

// A Markdown table, one row per airport of each run, of the airports' figures.
std::string airportTable(const std::vector<BalanceRun>& runs);

// An SVG chart: every run's coins over game time, each airport after the first marked where the
// run went on to it, and below, a lane per run with its unlocks, purchases and planes sent.
std::string balanceChart(const std::vector<BalanceRun>& runs);

}  // namespace app

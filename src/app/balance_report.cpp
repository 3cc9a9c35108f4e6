/*
 * Turns recorded bot runs into pacing figures, then into Markdown tables and an SVG chart.
 * runFigures does the reckoning in one pass over a report's events; pacingFigures calls it for the
 * whole run and again for each airport, on a slice of the events that airportReport has shifted to
 * start at zero. The tables get their figures through figuresOf, while the chart draws from the
 * raw coin samples and events. No state is kept between calls, and most fields are read with a
 * default, so a report that lacks some of them still gives a result.
 */
#include "app/balance_report.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace app {

namespace {

// Both limits are in seconds of game time, the unit of the events' times.
constexpr double kBin = 300.0;         // 5 minutes
constexpr double kEarly = 30.0 * 60.0;  // the first half hour

bool isReward(const nlohmann::json& e) {
  const std::string what = e.value("event", "");
  return what == "unlock" || what == "purchase";
}

// "Level1/Airport/Wing2/Zones/Fuel" -> 2; -1 when the path names no wing.
int wingOf(const std::string& path) {
  // Reads the one character after the first "/Wing"; at + 5 skips those five characters, and the
  // size check covers a path that ends right there.
  const auto at = path.find("/Wing");
  if (at == std::string::npos || at + 5 >= path.size()) return -1;
  const char digit = path[at + 5];
  return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

// Rounds to whole seconds before splitting, so 59.6 gives 1:00 and not 0:60. Minutes are not
// carried into hours: 3725 gives 62:05. A null, such as a wing that never opened, becomes a dash.
std::string mmss(const nlohmann::json& t) {
  if (!t.is_number()) return "-";
  const long long s = std::llround(t.get<double>());
  std::ostringstream out;
  out << s / 60 << ":" << (s % 60 < 10 ? "0" : "") << s % 60;
  return out.str();
}

std::string orDash(const nlohmann::json& v) { return v.is_null() ? std::string("-") : v.dump(); }

// The cells both tables share, from first hire to the fewest rewards in 5 minutes.
std::string pacingCells(const nlohmann::json& f) {
  // The report is const here, so operator[] needs the key to exist: figures passed in, stored ones
  // included, must carry each name indexed below. The wings go through value() instead, because a
  // wing that has not opened has no entry.
  const auto& gap = f["longest_gap"];
  const auto& wings = f["wing_opens"];
  return mmss(f["first_hire"]) + " | " + mmss(wings.value("1", nlohmann::json())) + " | " +
         mmss(wings.value("2", nlohmann::json())) + " | " + mmss(f["whole_airport"]) + " | " + mmss(gap["seconds"]) +
         " (" + mmss(gap["from"]) + ") | " + mmss(f["longest_gap_first_30_minutes"]) + " | " +
         orDash(f["fewest_rewards_in_5_minutes"]);
}

// The report of one airport of a run: its events from its start, its time, its zones.
nlohmann::json airportReport(const nlohmann::json& report, const nlohmann::json& airport, double end) {
  const double start = airport.value("start", 0.0);
  nlohmann::json events = nlohmann::json::array();
  for (const auto& e : report.value("events", nlohmann::json::array())) {
    const double t = e.value("time", 0.0);
    // The slice takes its start and leaves out its end, so an event at the very moment of a change
    // belongs to the airport that begins then. With a start of 600 and an end of 1500, an event at
    // 900 is kept and becomes 300.
    if (t < start || t >= end || e.value("event", "") == "airport") continue;
    auto shifted = e;
    shifted["time"] = t - start;
    events.push_back(std::move(shifted));
  }
  // Without zones_left the object is empty, which runFigures takes as an airport not yet complete.
  return {{"time", end - start}, {"events", events}, {"zones_left", airport.value("zones_left", nlohmann::json::object())}};
}

}  // namespace

nlohmann::json pacingFigures(const nlohmann::json& report) {
  nlohmann::json figures = runFigures(report);
  // A run over several airports: each one's figures from its own start.
  const auto airports = report.value("airports", nlohmann::json::array());
  if (airports.empty()) return figures;
  nlohmann::json each = nlohmann::json::array();
  const double runEnd = report.value("time", 0.0);
  for (std::size_t i = 0; i < airports.size(); ++i) {
    const auto& a = airports[i];
    // An airport lasts until the next one's start; the last one lasts until the run's end.
    const double end = i + 1 < airports.size() ? airports[i + 1].value("start", runEnd) : runEnd;
    nlohmann::json f = runFigures(airportReport(report, a, end));
    // The slice carries no accounting, so this figure would be null for each airport.
    f.erase("unspent_coins");
    f["level"] = a.value("level", 0);
    f["template"] = a.value("template", "");
    f["start"] = a.value("start", 0.0);
    f["left_at"] = i + 1 < airports.size() ? nlohmann::json(end) : nlohmann::json(nullptr);
    f["upgrades_left"] = a.value("upgrades_left", nlohmann::json(nullptr));
    // The default of -1 keeps an airport with no recorded count from passing as fully upgraded.
    f["all_upgrades_bought"] = a.value("upgrades_left", -1) == 0;
    each.push_back(std::move(f));
  }
  figures["airports"] = std::move(each);
  return figures;
}

// Collects the reward times and the first and last events of interest, then decides how far the
// run counts (until), and measures gaps and 5 minute bins up to there. The first hire, the wing
// openings and the last unlock depend on the events being listed in time order; the reward times
// alone are sorted afterwards.
nlohmann::json runFigures(const nlohmann::json& report) {
  const double end = report.value("time", 0.0);
  std::vector<double> rewards;
  nlohmann::json firstHire = nullptr, wingOpens = nlohmann::json::object(), lastUnlock = nullptr;
  for (const auto& e : report.value("events", nlohmann::json::array())) {
    const double t = e.value("time", 0.0);
    if (isReward(e)) rewards.push_back(t);
    const std::string what = e.value("event", "");
    if (what == "purchase" && firstHire.is_null()) {
      const std::string kind = e.value("kind", "");
      if (kind == "checker" || kind == "carrier") firstHire = t;
    }
    if (what == "unlock") {
      lastUnlock = t;
      const int wing = wingOf(e.value("object", ""));
      // Keeps the first unlock of each wing. Wing 0 and paths without a wing (-1) are left out.
      if (wing > 0 && !wingOpens.contains(std::to_string(wing))) wingOpens[std::to_string(wing)] = t;
    }
  }
  std::sort(rewards.begin(), rewards.end());

  const auto zonesLeft = report.value("zones_left", nlohmann::json::object());
  // all_of is true for an empty list, so the emptiness test stops a report without zones from
  // counting as complete. The null test guards the get<double>() on lastUnlock below.
  const bool complete = !zonesLeft.empty() && !lastUnlock.is_null() &&
                        std::all_of(zonesLeft.begin(), zonesLeft.end(), [](const nlohmann::json& left) { return left.get<long long>() <= 0; });
  // Up to the last zone; a run that did not get there is still waiting at its end.
  const double until = complete ? lastUnlock.get<double>() : end;

  // Zero is the first point, so the wait for the very first reward counts as a gap too.
  std::vector<double> points{0.0};
  for (double t : rewards)
    if (t <= until) points.push_back(t);
  // Counts the wait still going on at the end. With rewards at 100 and 250 and an end at 1000, the
  // gaps are 100, 150 and 750, so the longest starts at 250. Had the last zone been unlocked at
  // 250, the longest would be 150, from 100.
  if (!complete && points.back() < end) points.push_back(end);
  nlohmann::json longest = {{"seconds", 0.0}, {"from", 0.0}, {"to", 0.0}};
  double longestEarly = 0.0;
  for (std::size_t i = 1; i < points.size(); ++i) {
    const double gap = points[i] - points[i - 1];
    // The strict comparison keeps the earliest of equally long gaps.
    if (gap > longest["seconds"].get<double>()) longest = {{"seconds", gap}, {"from", points[i - 1]}, {"to", points[i]}};
    // A gap counts in full if it begins early enough: one from 1700 to 2500 gives 800, though it
    // ends after the first half hour.
    if (points[i - 1] < kEarly) longestEarly = std::max(longestEarly, gap);
  }

  // Rounds up so that a last, partial bin has its place: 700 seconds give three bins, and a run of
  // no length gives none.
  const auto bins = static_cast<std::size_t>(std::ceil(end / kBin));
  std::vector<int> perBin(bins, 0);
  // Clamps both ends. A reward at exactly 600 in a 600 second run has index 2 and goes into the
  // last bin, 1; a negative time is raised to 0 before the cast to an unsigned type.
  for (double t : rewards)
    if (bins > 0) perBin[std::min(bins - 1, static_cast<std::size_t>(std::max(t, 0.0) / kBin))]++;
  nlohmann::json fewest = nullptr;  // no whole 5 minutes before the last zone
  // Looks at bins that end by until, as a partial one would look poor merely for being short. With
  // until at 700, the bins ending at 300 and 600 count and the one ending at 900 does not. The
  // tiny margin absorbs rounding when until falls on a bin's edge.
  for (std::size_t b = 0; b < bins && (b + 1) * kBin <= until + 1e-9; ++b)
    fewest = fewest.is_null() ? perBin[b] : std::min(fewest.get<int>(), perBin[b]);

  nlohmann::json unspent = nullptr;
  if (report.contains("accounting")) unspent = report["accounting"].value("final", 0);
  return {{"rewards_per_5_minutes", perBin},
          {"longest_gap", longest},
          {"longest_gap_first_30_minutes", longestEarly},
          {"fewest_rewards_in_5_minutes", fewest},
          {"first_hire", firstHire},
          {"wing_opens", wingOpens},
          {"whole_airport", complete ? lastUnlock : nlohmann::json(nullptr)},
          {"unspent_coins", unspent}};
}

namespace {

// A run's pacing figures: the report's own, or worked out from its events.
nlohmann::json figuresOf(const BalanceRun& run) {
  // Stored figures are used as they stand, without checking them against the events.
  return run.report.contains("pacing") ? run.report["pacing"] : pacingFigures(run.report);
}

}  // namespace

// The column heads must stay in step with pacingCells, which fills the seven cells between the
// label and the unspent coins. airportTable relies on the same seven.
std::string pacingTable(const std::vector<BalanceRun>& runs) {
  std::ostringstream s;
  s << "| run | first hire | wing 1 opens | wing 2 opens | whole airport | longest gap (from) "
       "| longest gap, first 30 min | fewest rewards in 5 min | coins unspent |\n"
    << "|---|---|---|---|---|---|---|---|---|\n";
  for (const auto& run : runs) {
    const auto f = figuresOf(run);
    s << "| " << run.label << " | " << pacingCells(f) << " | " << orDash(f["unspent_coins"]) << " |\n";
  }
  return s.str();
}

std::string airportTable(const std::vector<BalanceRun>& runs) {
  std::ostringstream s;
  s << "| run | airport | first hire | wing 1 opens | wing 2 opens | last zone | longest gap (from) "
       "| longest gap, first 30 min | fewest rewards in 5 min | every upgrade bought |\n"
    << "|---|---|---|---|---|---|---|---|---|---|\n";
  for (const auto& run : runs) {
    const auto f = figuresOf(run);
    // A run whose figures name no airports adds no rows.
    for (const auto& a : f.value("airports", nlohmann::json::array())) {
      s << "| " << run.label << " | " << a.value("level", 0) << " " << a.value("template", std::string()) << " | "
        << pacingCells(a) << " | " << (a.value("all_upgrades_bought", false) ? "yes" : "no") << " |\n";
    }
  }
  return s.str();
}

// Lays the picture out from top to bottom: title, legend, coin plot, time labels, then one lane
// per run. The height grows with the runs: lanes start at 390, so two runs give 390 + 32 + 30 =
// 452.
std::string balanceChart(const std::vector<BalanceRun>& runs) {
  static const char* const kRunColours[] = {"#2B7BE0", "#E0782B", "#2E9E5B", "#C2413B", "#3AA8B8", "#6B7280"};
  const char* const kUnlock = "#E0A800";
  const char* const kPurchase = "#8E5BD9";
  const char* const kPlane = "#7A8494";
  const double w = 900, left = 70, right = 20, top = 56, plotH = 300, laneH = 16, gapBelow = 34;
  const double lanesTop = top + plotH + gapBelow;
  const double h = lanesTop + laneH * static_cast<double>(runs.size()) + 30;
  // Both maxima start at 1 because the scales below divide by them; an empty report would
  // otherwise divide by zero.
  double tMax = 1.0;
  long long cMax = 1;
  for (const auto& run : runs) {
    tMax = std::max(tMax, run.report.value("time", 0.0));
    for (const auto& sample : run.report.value("coins", nlohmann::json::array())) {
      tMax = std::max(tMax, sample[0].get<double>());
      cMax = std::max(cMax, sample[1].get<long long>());
    }
  }
  // Maps time onto 70 to 880 across. SVG's y grows downwards, so coins are subtracted from the
  // plot's foot: none sits at 356 and the highest balance at 56.
  auto x = [&](double t) { return left + (w - left - right) * t / tMax; };
  auto y = [&](double c) { return top + plotH - plotH * c / static_cast<double>(cMax); };
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << w << "\" height=\"" << h
    << "\" font-family=\"sans-serif\" font-size=\"12\">\n"
    << "<rect width=\"100%\" height=\"100%\" fill=\"#FBFAF7\"/>\n"
    << "<text x=\"" << left << "\" y=\"20\" font-size=\"14\" fill=\"#2B2F3A\">Coins over game time</text>\n";
  // The runs' colours, in a row under the title.
  double lx = left;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const char* colour = kRunColours[i % std::size(kRunColours)];
    s << "<line x1=\"" << lx << "\" x2=\"" << lx + 18 << "\" y1=\"36\" y2=\"36\" stroke=\"" << colour
      << "\" stroke-width=\"3\"/><text x=\"" << lx + 24 << "\" y=\"40\" fill=\"#2B2F3A\">" << runs[i].label << "</text>\n";
    // Estimates the label's width at 7 units a character, so "seed 3" moves the next entry on by
    // 34 + 42 = 76.
    lx += 34 + 7.0 * static_cast<double>(runs[i].label.size());
  }
  for (int i = 0; i <= 4; ++i) {
    const double c = static_cast<double>(cMax) * i / 4.0;
    s << "<line x1=\"" << left << "\" x2=\"" << w - right << "\" y1=\"" << y(c) << "\" y2=\"" << y(c)
      << "\" stroke=\"#E4E1DA\"/><text x=\"" << left - 8 << "\" y=\"" << y(c) + 4
      << "\" text-anchor=\"end\" fill=\"#5A6070\">" << std::llround(c) << "</text>\n";
  }
  for (int i = 0; i <= 6; ++i) {
    const double t = tMax * i / 6.0;
    s << "<text x=\"" << x(t) << "\" y=\"" << top + plotH + 18 << "\" text-anchor=\"middle\" fill=\"#5A6070\">"
      << mmss(t) << "</text>\n";
  }
  // Each airport after the first: a dashed line where the run went on to it, with its name.
  for (std::size_t i = 0; i < runs.size(); ++i) {
    for (const auto& a : runs[i].report.value("airports", nlohmann::json::array())) {
      const double t = a.value("start", 0.0);
      // An airport starting at zero is where the run began, so there is no change to mark.
      if (t <= 0.0) continue;
      s << "<line x1=\"" << x(t) << "\" x2=\"" << x(t) << "\" y1=\"" << top << "\" y2=\"" << top + plotH
        << "\" stroke=\"" << kRunColours[i % std::size(kRunColours)] << "\" stroke-dasharray=\"4 3\" stroke-opacity=\"0.7\"/>\n";
      // The first run alone names its lines, so that the names of several runs don't pile up in
      // the same row.
      if (i == 0)
        s << "<text x=\"" << x(t) + 4 << "\" y=\"" << top + 12 << "\" fill=\"#2B2F3A\">Airport " << a.value("level", 0) << "</text>\n";
    }
  }
  // Names the opening airport at the plot's left edge, since the loop above skips it.
  if (!runs.empty() && !runs[0].report.value("airports", nlohmann::json::array()).empty())
    s << "<text x=\"" << left + 4 << "\" y=\"" << top + 12 << "\" fill=\"#2B2F3A\">Airport "
      << runs[0].report["airports"][0].value("level", 1) << "</text>\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    s << "<polyline fill=\"none\" stroke=\"" << kRunColours[i % std::size(kRunColours)]
      << "\" stroke-width=\"1.6\" stroke-opacity=\"0.9\" points=\"";
    for (const auto& sample : runs[i].report.value("coins", nlohmann::json::array()))
      s << x(sample[0].get<double>()) << "," << y(sample[1].get<double>()) << " ";
    s << "\"/>\n";
  }
  // The lanes: a full tick per unlock (gold) and purchase (purple), a short one per plane sent (grey).
  s << "<text x=\"" << left << "\" y=\"" << lanesTop - 8 << "\" fill=\"#2B2F3A\">Each run: "
    << "<tspan fill=\"" << kUnlock << "\">gold: unlocks</tspan>, <tspan fill=\"" << kPurchase
    << "\">purple: purchases</tspan>, <tspan fill=\"" << kPlane << "\">grey: planes sent</tspan></text>\n";
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const double y0 = lanesTop + laneH * static_cast<double>(i);
    s << "<rect x=\"" << left << "\" y=\"" << y0 << "\" width=\"" << w - left - right << "\" height=\"" << laneH - 2
      << "\" fill=\"#F1EFEA\"/><text x=\"" << left - 8 << "\" y=\"" << y0 + laneH - 5
      << "\" text-anchor=\"end\" fill=\"" << kRunColours[i % std::size(kRunColours)] << "\">" << runs[i].label << "</text>\n";
    for (const auto& e : runs[i].report.value("events", nlohmann::json::array())) {
      const std::string what = e.value("event", "");
      // From here t is a horizontal position in the picture, no longer a time.
      const double t = x(e.value("time", 0.0));
      if (what == "plane sent")
        s << "<line x1=\"" << t << "\" x2=\"" << t << "\" y1=\"" << y0 + laneH * 0.55 << "\" y2=\"" << y0 + laneH - 2
          << "\" stroke=\"" << kPlane << "\"/>\n";
      else if (what == "unlock" || what == "purchase")
        s << "<line x1=\"" << t << "\" x2=\"" << t << "\" y1=\"" << y0 << "\" y2=\"" << y0 + laneH - 2 << "\" stroke=\""
          << (what == "unlock" ? kUnlock : kPurchase) << "\" stroke-width=\"1.5\"/>\n";
    }
  }
  s << "</svg>\n";
  return s.str();
}

}  // namespace app

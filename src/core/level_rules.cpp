/*
 * Checks an airport's figures and holds the set the game plays by. Problems turns broken figures
 * into messages that each begin with the field name and a colon; SetCurrent logs them and swaps in
 * defaults, and the check in Register hands them to the layout check. Of reads the rules off a
 * level's root without making them current, which is left to SetCurrent.
 */
#include "core/level_rules.h"

#include "core/game_context.h"

namespace game {

namespace {

constexpr int kWings = 3;
constexpr int kPurchases = 3;

// Stops at the first fault, so a row yields one message at most; an empty string means the row is
// sound. A price of 0 passes.
std::string rowProblem(const char* name, const std::vector<int>& row) {
  if (row.size() != kPurchases) return std::string(name) + ": expected " + std::to_string(kPurchases) + " prices, got " + std::to_string(row.size());
  for (int p : row)
    if (p < 0) return std::string(name) + ": a price below 0 (" + std::to_string(p) + ")";
  return {};
}

std::string tableProblem(const char* name, const std::vector<std::vector<int>>& table) {
  if (table.size() != kWings) return std::string(name) + ": expected a row of prices for each of the " + std::to_string(kWings) + " wings, got " + std::to_string(table.size());
  for (const auto& row : table)
    if (auto p = rowProblem(name, row); !p.empty()) return p;
  return {};
}

}  // namespace

std::vector<std::string> AirportRules::Problems() const {
  std::vector<std::string> out;
  if (piecePay < 1) out.push_back("piecePay: a money piece must be worth at least 1 coin, got " + std::to_string(piecePay));
  // The limits on the single figures are repeated in SetCurrent; change both together, or a figure
  // could be reported yet kept.
  if (flyNum < 1 || flyNum > 100) out.push_back("flyNum: expected 1 to 100 passengers a flight, got " + std::to_string(flyNum));
  if (flyNeedOriNum < 1 || flyNeedOriNum > 16) out.push_back("flyNeedOriNum: expected 1 to 16 barrels a departure, got " + std::to_string(flyNeedOriNum));
  if (startBonusMax < 0) out.push_back("startBonusMax: below 0 (" + std::to_string(startBonusMax) + ")");
  for (auto [name, table] : {std::pair{"oilPrices", &oilPrices}, {"planePrices", &planePrices}, {"staffPrices", &staffPrices}})
    if (auto p = tableProblem(name, *table); !p.empty()) out.push_back(p);
  if (auto p = rowProblem("capacityPrices", capacityPrices); !p.empty()) out.push_back(p);
  return out;
}

void LevelRules::SetCurrent(const AirportRules& rules, const std::string& where) {
  const auto problems = rules.Problems();
  if (problems.empty()) {
    current = rules;
    return;
  }
  for (const auto& p : problems) World().log().write("level: " + where + ": LevelRules." + p + "; the first airport's figures are used");
  // Only what is sound is kept; a broken figure falls back to the default.
  const AirportRules d;
  // Everything is taken over first, title and palette included, then each broken figure is
  // replaced on its own: with flyNum 0 and piecePay 50, flights take 10 passengers and pieces
  // still pay 50.
  current = rules;
  if (current.piecePay < 1) current.piecePay = d.piecePay;
  if (current.flyNum < 1 || current.flyNum > 100) current.flyNum = d.flyNum;
  if (current.flyNeedOriNum < 1 || current.flyNeedOriNum > 16) current.flyNeedOriNum = d.flyNeedOriNum;
  if (current.startBonusMax < 0) current.startBonusMax = 0;
  // Just the emptiness of the message counts, hence the blank name. One bad price replaces the
  // whole table, all three wings.
  if (!tableProblem("", current.oilPrices).empty()) current.oilPrices = d.oilPrices;
  if (!tableProblem("", current.planePrices).empty()) current.planePrices = d.planePrices;
  if (!tableProblem("", current.staffPrices).empty()) current.staffPrices = d.staffPrices;
  if (!rowProblem("", current.capacityPrices).empty()) current.capacityPrices = d.capacityPrices;
}

AirportRules LevelRules::Of(const engine::GameObject& levelRoot) {
  // The cast copies only the figures, so the result does not depend on the component afterwards.
  if (const auto* r = levelRoot.getComponent<LevelRules>()) return static_cast<const AirportRules&>(*r);
  return AirportRules();
}

void LevelRules::Register(engine::ComponentRegistry& r) {
  r.add<LevelRules>("LevelRules")
      .field<std::string>("title", &LevelRules::title)
      .field<std::vector<glm::vec4>>("palette", &LevelRules::palette)
      .field<int>("piecePay", &LevelRules::piecePay)
      .field<int>("flyNum", &LevelRules::flyNum)
      .field<int>("flyNeedOriNum", &LevelRules::flyNeedOriNum)
      .field<std::vector<std::vector<int>>>("oilPrices", &LevelRules::oilPrices)
      .field<std::vector<std::vector<int>>>("planePrices", &LevelRules::planePrices)
      .field<std::vector<std::vector<int>>>("staffPrices", &LevelRules::staffPrices)
      .field<std::vector<int>>("capacityPrices", &LevelRules::capacityPrices)
      .field<int>("startBonusMax", &LevelRules::startBonusMax)
      .check([](const LevelRules& rules, engine::LayoutCheck& out) {
        for (const auto& p : rules.Problems()) {
          // Splits "flyNum: expected 1 ..." into the field "flyNum" and the text after the colon
          // and space, so every message from Problems needs that form.
          const auto colon = p.find(':');
          out.problem(p.substr(0, colon), p.substr(colon + 2));
        }
      });
}

}  // namespace game

#include "upgrades/idle_earnings.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <optional>
#include <string>

#include "core/level_up_manager.h"
#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/ui_feedback.h"
#include "platform/object.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "upgrades/idle_rates.h"

namespace game {

namespace {

constexpr double kStampEvery = 5.0;  // seconds of game time between stamps while playing

// Levels count from 1 and row entries from 0: level 2 of {4, 6, 9} gives 6. A level past the row
// takes its last entry; an empty row, an unknown wing or a negative entry gives 0.
int entry(const std::vector<std::vector<int>>& table, int wing, int level) {
  if (level < 1 || wing < 0 || wing >= static_cast<int>(table.size())) return 0;
  const auto& row = table[static_cast<std::size_t>(wing)];
  const int i = std::min(level, static_cast<int>(row.size())) - 1;
  return i < 0 ? 0 : std::max(row[static_cast<std::size_t>(i)], 0);
}

std::string minutesText(std::int64_t seconds) {
  const std::int64_t m = seconds / 60;
  if (m >= 48 * 60) return std::to_string(m / (24 * 60)) + " days";
  if (m < 60) return std::to_string(m) + " min";
  return std::to_string(m / 60) + " h" + (m % 60 ? " " + std::to_string(m % 60) + " min" : "");
}

// The saved stamp, when it is a time the game can have written: Unix seconds from 1970 to the
// end of the year 9999. Anything else (a hand edit, a damaged file) counts as no stamp.
std::optional<std::int64_t> savedStamp(const engine::PrefsStore& prefs) {
  constexpr std::int64_t kLastStamp = 253402300799;
  if (!prefs.hasKey(IdleEarnings::kStampKey)) return std::nullopt;
  const std::string stamp = prefs.getString(IdleEarnings::kStampKey);
  std::int64_t saved = 0;
  const auto [end, ec] = std::from_chars(stamp.data(), stamp.data() + stamp.size(), saved);
  if (ec != std::errc() || end != stamp.data() + stamp.size() || saved < 0 || saved > kLastStamp) return std::nullopt;
  return saved;
}

}  // namespace

IdleEarnings::IdleEarnings() { bindAction("Collect", [this] { Collect(); }); }

int IdleEarnings::RatePerMinute(int wing, int clerkLevel, int workerLevel) const {
  const long long rate = static_cast<long long>(entry(clerkPerMinute, wing, clerkLevel)) + entry(workerPerMinute, wing, workerLevel);
  return static_cast<int>(std::min<long long>(rate, INT_MAX));
}

// Each wing is rounded down by itself: a rate of 5 over 130 seconds gives 650 / 60 = 10 coins, so
// two such wings give 20, not 21.
int IdleEarnings::Earned(std::int64_t seconds) const {
  seconds = std::clamp<std::int64_t>(seconds, 0, kMaxAway);
  long long coins = 0;
  for (int w = 0; w < LevelUpManager::classAmont; ++w) {
    const long long rate = RatePerMinute(w, LevelUpManager::Level(LevelUpName::checker, w),
                                         LevelUpManager::Level(LevelUpName::carrier, w));
    coins += rate * seconds / 60;
  }
  return static_cast<int>(std::min<long long>(coins, INT_MAX));
}

int IdleEarnings::Offer() const { return std::max(world().prefs().getInt(kOfferKey, 0), 0); }

void IdleEarnings::onCreate() {
  // The rates of the airport loaded now (the game root clones the level before the HUD starts).
  if (const engine::GameObject* level = M_Main::main && M_Main::main->level ? M_Main::main->level->Instance() : nullptr)
    if (const auto* rates = level->getComponentInChildren<IdleRates>()) {
      clerkPerMinute = rates->clerkPerMinute;
      workerPerMinute = rates->workerPerMinute;
    }
  auto& prefs = world().prefs();
  if (auto* panel = Panel()) panel->setActive(false);
  const auto now = world().wallSeconds();
  if (!now) return;  // no wall clock (a headless run): nothing counted, nothing stamped
  if (const auto saved = savedStamp(prefs); saved && *now > *saved) away_ = *now - *saved;
  if (away_ >= kMinAway) {
    if (const int earned = Earned(away_); earned > 0)
      prefs.setInt(kOfferKey, static_cast<int>(std::min<long long>(static_cast<long long>(Offer()) + earned, INT_MAX)));
  }
  // Saved at once: a kill from here on offers this time away once, never twice.
  Stamp();
  prefs.flush();
  nextStamp_ = kStampEvery;
  if (Offer() > 0) Show();
}

void IdleEarnings::Show() {
  engine::GameObject* panel = Panel();
  if (!panel) return;
  panel->setActive(true);
  // An offer left from a start before (the game was closed without collecting) keeps its coins.
  if (auto* o = panel->child(0))
    if (auto* t = o->getComponent<engine::Text>())
      t->text = away_ < kMinAway   ? "While you were away"
                : away_ > kMaxAway ? "Away " + minutesText(away_) + ", " + minutesText(kMaxAway) + " paid"
                                   : "Away " + minutesText(away_);
  if (auto* o = panel->child(1))
    if (auto* t = o->getComponent<engine::Text>()) t->text = "+" + std::to_string(Offer());
}

void IdleEarnings::Collect() {
  const int coins = Offer();
  engine::GameObject* panel = Panel();
  // The coins fly out of the amount the panel shows, as it closes.
  if (engine::GameObject* amount = panel ? panel->child(1) : nullptr) UI_Feedback::CollectedFromHud(coins, *amount);
  if (panel) panel->setActive(false);
  // A repeated press finds the offer already cleared and ends here, having only closed the panel.
  if (coins <= 0) return;
  auto& prefs = world().prefs();
  M_Coin::GetCoin(coins);
  prefs.setInt(kOfferKey, 0);
  prefs.flush();  // the coins and the cleared offer reach the disk together
}

// The stamp never moves back: with a clock set back (or set ahead once, then back), the latest
// time ever stamped stays, so each stretch of real time is counted as away at most once.
void IdleEarnings::Stamp() {
  const auto now = world().wallSeconds();
  if (!now) return;
  const auto saved = savedStamp(world().prefs());
  world().prefs().setString(kStampKey, std::to_string(saved ? std::max(*now, *saved) : *now));
}

void IdleEarnings::onFrame() {
  if (world().time() < nextStamp_) return;
  // Counted from the present time, so a long frame leads to one stamp, not a burst of them.
  nextStamp_ = world().time() + kStampEvery;
  Stamp();
}

void IdleEarnings::onSuspend() { Stamp(); }

void IdleEarnings::Register(engine::ComponentRegistry& r) {
  r.add<IdleEarnings>("IdleEarnings")
      .field("clerkPerMinute", &IdleEarnings::clerkPerMinute)
      .field("workerPerMinute", &IdleEarnings::workerPerMinute)
      .check([](const IdleEarnings& idle, engine::LayoutCheck& out) {
        const engine::GameObject* panel = idle.gameObject().child(0);
        if (!panel) {
          out.problem("", "needs child 0, the Welcome-back panel");
          return;
        }
        const char* what[] = {"the away line", "the amount"};
        for (std::size_t i = 0; i < 2; ++i) {
          const engine::GameObject* o = panel->child(i);
          if (!o || !o->getComponent<engine::Text>())
            out.problem("", "the panel's child " + std::to_string(i) + " must carry a Text, " + what[i]);
        }
      });
}

}  // namespace game

// Earnings while away: the hired clerks and workers go on working while the game is closed. At
// start, after at least two minutes away by the wall-clock stamp of the last save, the panel
// ("Welcome back") shows what they earned: the time away, at most two hours, times each wing's
// idle rate, which its clerk and worker levels give from the level's tables (a wing with neither
// earns nothing); the panel says how much of the time away it paid for. Collect adds the coins once: the offer is saved the moment it is made and
// cleared in the same durable write that adds them, so a kill at any point neither loses nor
// repeats it. A clock that went backwards counts as no time away, and the stamp never moves back
// (it keeps the latest time ever stamped), so a clock set ahead and back again pays each stretch
// of real time at most once; a save without the stamp
// (from before there was one) offers nothing.
//
// Layout: the object carrying this component stays switched on (it stamps the save while the
// game runs); its child 0 is the panel, whose child 0 is the away-time text, child 1 the coins
// text, and whose Collect button calls "Collect" of this object.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/registry.h"

namespace game {

class IdleEarnings : public engine::Component {
 public:
  // Coins a minute per wing (entry w) for levels 1 to 3 of its clerk and of its worker; a
  // wing's rate is the clerk's plus the worker's. Taken at start from the level's IdleRates
  // (each airport has its own; see idle_rates.h for how they are set); a level without them
  // earns nothing away.
  std::vector<std::vector<int>> clerkPerMinute;
  std::vector<std::vector<int>> workerPerMinute;

  static constexpr const char* kStampKey = "SavedAt";    // Unix seconds of the last save (string)
  static constexpr const char* kOfferKey = "AwayCoins";  // earned away, not collected yet
  static constexpr std::int64_t kMinAway = 2 * 60;
  static constexpr std::int64_t kMaxAway = 2 * 60 * 60;

  // The coins a minute wing w earns with its helpers at these levels (0: not hired).
  int RatePerMinute(int wing, int clerkLevel, int workerLevel) const;
  // What the hired helpers of every wing earn in `seconds` away (capped at two hours).
  int Earned(std::int64_t seconds) const;
  // Seconds away by the stamp, 0 for a clock that went backwards or no stamp.
  std::int64_t AwaySeconds() const { return away_; }
  int Offer() const;
  void Collect();

  void onCreate() override;
  void onFrame() override;
  void onSuspend() override;

  IdleEarnings();
  static void Register(engine::ComponentRegistry& r);

 private:
  void Stamp();
  void Show();
  engine::GameObject* Panel() const { return gameObject().child(0); }
  std::int64_t away_ = 0;
  double nextStamp_ = 0.0;
};

}  // namespace game

// A level's rates of earnings while away: what the hired clerks and workers of each wing earn a
// minute while the game is closed, so each airport sets its own. IdleEarnings takes them from the
// level loaded at start. The tables: entry w is wing w, its entries levels 1 to 3 of the helper;
// a wing's rate is its clerk's plus its worker's.
//
// Tuned so that the most a break pays (two hours) is about what the player earns in ten minutes
// of play at that stage: a wing's clerk and worker of one level together earn about a twelfth
// of what the bot's runs earn a minute in that wing with them (tests/upgrades/idle_income_test.cpp
// plays the bot from saved states and checks it).
#pragma once

#include <vector>

#include "platform/registry.h"

namespace game {

class IdleRates : public engine::Component {
 public:
  std::vector<std::vector<int>> clerkPerMinute;   // level data
  std::vector<std::vector<int>> workerPerMinute;  // level data

  static void Register(engine::ComponentRegistry& r) {
    r.add<IdleRates>("IdleRates")
        .field("clerkPerMinute", &IdleRates::clerkPerMinute, engine::Required)
        .field("workerPerMinute", &IdleRates::workerPerMinute, engine::Required)
        .check([](const IdleRates& rates, engine::LayoutCheck& out) {
          for (const auto* table : {&rates.clerkPerMinute, &rates.workerPerMinute})
            for (const auto& row : *table)
              for (int v : row)
                if (v < 0)
                  out.problem(table == &rates.clerkPerMinute ? "clerkPerMinute" : "workerPerMinute",
                              "coins a minute must not be negative, got " + std::to_string(v));
        });
  }
};

}  // namespace game

#include "app/saved_keys.h"

#include <gtest/gtest.h>

#include <climits>
#include <fstream>

#include "platform/log.h"
#include "platform/prefs.h"
#include "support/scratch_folder.h"

namespace {

// Each key the game reads has the range its use allows: a level one more than the saved one,
// a zone's fill bar from its price and what is left to pay.
TEST(SavedKeys, each_key_is_read_within_the_range_its_use_allows) {
  struct Case {
    const char* key;
    long long saved;
    std::optional<int> read;  // nullopt: set aside, reads as absent
  } cases[] = {
      {"Level", INT_MAX, std::nullopt}, {"Level", 0, std::nullopt},  {"Level", 1000000, 1000000},
      {"Coin", -5, 0},                  {"Coin", INT_MAX, INT_MAX},  {"ori0", INT_MIN, 0},
      {"ori0", 250, 250},               {"PlaneMoney1", -3, -3},
      {"AwayCoins", INT_MIN, 0},        {"LevelUpTimes0", -1, 0},    {"lookManager1", -7, -7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " = " + std::to_string(c.saved));
    test_support::ScratchFolder dir;
    std::ofstream(dir / "prefs.json") << R"({"version":1,"ints":{")" << c.key << R"(":)" << c.saved << "}}";
    engine::Log log;
    engine::PrefsStore store;
    store.setKeyRules(&app::savedKeyRule);
    store.open(dir / "prefs.json", log);
    EXPECT_EQ(store.hasKey(c.key), c.read.has_value());
    if (c.read) EXPECT_EQ(store.getInt(c.key), *c.read);
    else EXPECT_TRUE(store.aside().count(c.key));
  }
}

}  // namespace

/*
 * Exercises the small platform services with objects local to each test, so no state passes from
 * one test to the next. Results are read back through counters, recorded calls and the exact lines
 * of a Log handed over by address, which has to outlive the service using it. Order matters in two
 * places: capture requests wait in a queue until endOfFrame(), and a haptics setting reaches a
 * store once useStore() has attached it. The random tests rely on fixed seeds, so their outcome
 * repeats from run to run.
 */
#include "platform/services.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <set>

#include "platform/log.h"
#include "platform/prefs.h"

namespace {

using engine::Random;

TEST(Random, a_seed_gives_the_same_numbers_on_every_standard_library) {
  // std::mt19937's output is fixed by the C++ standard: its first value for seed 5489.
  Random reference(5489);
  EXPECT_EQ(reference.next(), 3499211612u);

  // Our own mapping to ranges, pinned so a change that would alter every recorded run shows.
  Random r(1);
  EXPECT_EQ(r.next(), 1791095845u);
  // Each call here uses up one output of the generator. next() took the first one for seed 1, this
  // range() takes the second, and value() below divides the third, 3093770124, by the largest
  // 32-bit number. A range() that drew twice or not at all would make the value() check fail too.
  EXPECT_EQ(r.range(0, 100), 39);
  EXPECT_FLOAT_EQ(r.value(), static_cast<float>(3093770124.0 / 4294967295.0));

  Random a(42), b(42);
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(a.range(-5.0f, 5.0f), b.range(-5.0f, 5.0f));
    ASSERT_EQ(a.range(0, 7), b.range(0, 7));
  }
  // Both generators are 2000 draws in by now, so equal values after this show that seed() leads
  // both to the same state.
  a.seed(7);
  b.seed(7);
  EXPECT_EQ(a.value(), b.value());
}

TEST(Random, results_stay_within_their_bounds) {
  Random r(123);
  std::map<int, int> counts;
  for (int i = 0; i < 30000; ++i) {
    const int v = r.range(-1, 2);
    ASSERT_GE(v, -1);
    ASSERT_LT(v, 2);
    ++counts[v];
    const float f = r.range(2.0f, 3.0f);
    ASSERT_GE(f, 2.0f);
    ASSERT_LE(f, 3.0f);
    // Float ranges interpolate between whatever bounds they get, unlike the int overload, which
    // gives its first argument for reversed bounds, as checked further down.
    const float g = r.range(3.0f, -3.0f);  // reversed bounds still give a value between them
    ASSERT_GE(g, -3.0f);
    ASSERT_LE(g, 3.0f);
    const float u = r.value();
    ASSERT_GE(u, 0.0f);
    ASSERT_LE(u, 1.0f);
  }
  // The map has an entry only for values that came up, so a size of 3 means -1, 0 and 1 all did
  // and the upper bound 2 stayed out.
  ASSERT_EQ(counts.size(), 3u);
  // 30000 draws over three values give 10000 each. The standard deviation is about 82, so 500
  // leaves wide room for a fair mapping but still catches a skewed one.
  for (const auto& [value, n] : counts) EXPECT_NEAR(n, 10000, 500) << value;

  EXPECT_EQ(r.range(5, 5), 5) << "an empty range gives its minimum";
  EXPECT_EQ(r.range(5, 1), 5);
  EXPECT_EQ(r.range(1.5f, 1.5f), 1.5f);
  for (int i = 0; i < 100; ++i) {
    // The width of this range is 4294967295, which does not fit in an int, so a plain int
    // subtraction of the bounds would overflow.
    const int wide = r.range(INT_MIN, INT_MAX);
    ASSERT_LT(wide, INT_MAX);
  }
}

TEST(ScreenCapture, headless_requests_are_skipped_with_a_log_line_each) {
  engine::Log log;
  engine::ScreenCapture capture(&log);
  capture.requestCapture("/data/shots/a.png");
  capture.requestCapture("/data/shots/b.png");
  EXPECT_TRUE(log.lines().empty()) << "nothing happens before the end of the frame";
  EXPECT_EQ(capture.pending().size(), 2u);

  capture.endOfFrame();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "screen capture: no renderer in headless mode, skipped /data/shots/a.png",
                             "screen capture: no renderer in headless mode, skipped /data/shots/b.png"}));
  EXPECT_TRUE(capture.pending().empty());
  EXPECT_EQ(capture.requestCount(), 2);
  EXPECT_EQ(capture.writtenCount(), 0);
}

TEST(ScreenCapture, a_backend_writes_requests_in_order_at_the_end_of_the_frame) {
  engine::Log log;
  engine::ScreenCapture capture(&log);
  std::vector<std::filesystem::path> written;
  capture.setBackend([&](const std::filesystem::path& p) {
    written.push_back(p);
    // The request is made from inside endOfFrame(), so the queue grows while it is being worked
    // through. It must neither disturb that pass nor be written in it.
    if (p == "again.png") capture.requestCapture("later.png");
    return p != "fails.png";
  });
  capture.requestCapture("one.png");
  capture.requestCapture("fails.png");
  capture.requestCapture("again.png");
  capture.endOfFrame();

  EXPECT_EQ(written, (std::vector<std::filesystem::path>{"one.png", "fails.png", "again.png"}));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"screen capture: failed to write fails.png"});
  // Two of the three calls returned true. The failed one reached the backend, and so is in
  // `written`, but does not count as written.
  EXPECT_EQ(capture.writtenCount(), 2);
  // A request made while writing waits for the next frame's end.
  EXPECT_EQ(capture.pending(), std::vector<std::filesystem::path>{"later.png"});
  capture.endOfFrame();
  EXPECT_EQ(written.back(), "later.png");
  EXPECT_EQ(capture.requestCount(), 4);
}

TEST(Analytics, calls_are_recorded_and_logged) {
  engine::Log log;
  engine::Analytics analytics(&log);
  analytics.initialize();
  analytics.setCustomDimension1("new_user_tag");

  EXPECT_EQ(log.lines(), (std::vector<std::string>{"analytics: initialize",
                                                   "analytics: custom dimension 1 = new_user_tag"}));
  ASSERT_EQ(analytics.records().size(), 2u);
  EXPECT_EQ(analytics.records()[0].kind, engine::Analytics::Record::Kind::Initialize);
  EXPECT_EQ(analytics.records()[1].kind, engine::Analytics::Record::Kind::CustomDimension1);
  EXPECT_EQ(analytics.records()[1].value, "new_user_tag");

  engine::Analytics unlogged;  // no log attached: still recorded
  unlogged.initialize();
  EXPECT_EQ(unlogged.records().size(), 1u);
}

TEST(Haptics, counts_and_plays_pulses_while_on) {
  engine::Haptics haptics;
  haptics.selectionPulse();
  int played = 0;
  haptics.setDevice([&] { ++played; });
  haptics.selectionPulse();
  haptics.setEnabled(false);
  haptics.selectionPulse();
  // The first pulse has no device and still counts, the second counts and plays, and the third
  // comes while switched off and does neither.
  EXPECT_EQ(haptics.pulseCount(), 2);
  EXPECT_EQ(played, 1) << "the device plays only pulses delivered while on";
}

TEST(Haptics, the_setting_lives_in_the_store_and_goes_with_a_wipe) {
  engine::PrefsStore store;
  engine::Haptics haptics;
  haptics.useStore(&store);
  EXPECT_TRUE(haptics.enabled());  // on until switched off
  haptics.setEnabled(false);
  // The fallback of -1 tells a stored 0 apart from a key that was never saved.
  EXPECT_EQ(store.getInt(engine::Haptics::kSettingKey, -1), 0);
  haptics.selectionPulse();
  EXPECT_EQ(haptics.pulseCount(), 0);
  engine::Haptics again;  // the next run reads what this one saved
  again.useStore(&store);
  EXPECT_FALSE(again.enabled());
  store.deleteAll();
  // The same object answers differently after the wipe without a new useStore(), so enabled() has
  // to follow the store and not a value copied when it was attached.
  EXPECT_TRUE(again.enabled());
}

TEST(Guid, standard_form_and_never_the_same_twice) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    const std::string g = engine::newGuid();
    ASSERT_EQ(g.size(), 36u);
    for (int dash : {8, 13, 18, 23}) EXPECT_EQ(g[dash], '-') << g;
    EXPECT_EQ(g[14], '4') << g;                                    // version 4
    EXPECT_NE(std::string("89ab").find(g[19]), std::string::npos) << g;  // RFC 4122 variant
    // insert() reports false in `second` when the text is already in the set, which is how a
    // repeat would show.
    EXPECT_TRUE(seen.insert(g).second) << g;
  }
}

TEST(Log, keeps_lines_in_order_and_echoes_on_request) {
  engine::Log log;
  log.write("one");
  // Capturing starts before "two", so its absence from the captured text shows that echo is off by
  // default.
  testing::internal::CaptureStderr();
  log.write("two");
  log.setEcho(true);
  log.write("three");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "three\n");
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"one", "two", "three"}));
  log.clear();
  EXPECT_TRUE(log.lines().empty());
}

}  // namespace

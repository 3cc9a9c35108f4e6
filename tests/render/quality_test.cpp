/*
 * Plays made-up frame times to the quality governor and checks the level, resolution scale and
 * filtering it settles on, and the log lines it gives for each decision. No frame is drawn and no
 * clock is read, so the results depend on nothing but the numbers fed in. The governor judges
 * whole runs of 30 frames after a warm-up of 10, and it remembers earlier runs and decisions, so
 * the order of the calls matters. The helpers keep the fed frames in step with those runs: one
 * feeds a number of equal frames, the other a list of runs, adding a warm-up where one is due.
 */
#include "render/quality.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using render::Level;
using render::Quality;

// Feeds `count` frames of `ms` milliseconds; returns the log lines it produced.
std::vector<std::string> feed(render::QualityGovernor& governor, int count, float ms) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) {
    // The governor takes seconds, so 20 ms goes in as 0.02, and it returns a line only on a frame
    // that brings something to report.
    if (auto line = governor.frame(ms / 1000.0f)) lines.push_back(*line);
  }
  return lines;
}

// A warm-up and one measured run.
constexpr int kRun = 40;

// Feeds one run of frames of each time in `runs`: 30 measured frames, after a warm-up at the
// start and after each change of level, scale or filtering.
void feedRuns(render::QualityGovernor& governor, const std::vector<float>& runs) {
  // A new governor has yet to warm up, so the first run is fed as 40 frames.
  bool warm = false;
  for (float ms : runs) {
    // The state before the run, to tell afterwards whether the run changed it.
    const Level level = governor.level();
    const float scale = governor.scale();
    const bool filtered = governor.filtered();
    feed(governor, warm ? 30 : kRun, ms);
    // Any change means another warm-up. With {20, 20, 30}, the first run takes 40 frames and
    // changes nothing, the second takes 30 and brings low, so the third takes 40 again. Feeding 30
    // there would leave the governor 10 frames short, and each later run would straddle two of its
    // own.
    warm = governor.level() == level && governor.scale() == scale && governor.filtered() == filtered;
  }
}

}  // namespace

// Only the state after the last run is checked, so each list has to end where its point shows.
TEST(RenderQuality, auto_follows_the_measured_frame_time) {
  struct Case {
    const char* what;
    std::vector<float> runs;  // the frame time of each run, in ms
    Level expected;
    float scale;
    // True unless a case says otherwise, as filtering is given up only at the lowest scale.
    bool filtered = true;
  };
  // Twelve runs of 18 ms show the whole way down, two runs to a step: over medium's 15 ms goal to
  // low at 0.75, then over low's 16.7 ms goal to 0.7, 0.65 and 0.6, then unfiltered, and the last
  // two change nothing. High is dropped sooner, after a single run over its 25 ms goal: in {10,
  // 10, 30, 10, 10} the first pair brings high, the 30 ends it, and the quick pair after that does
  // not bring it back.
  const Case cases[] = {
      {"quick GPU: high, and it stays while it holds its goal", {8, 8, 19, 24}, Level::Multisampled, 1.0f},
      {"one quick run is not enough", {8, 13, 8, 13}, Level::Plain, 1.0f},
      {"high over its goal: medium for good", {10, 10, 30, 10, 10}, Level::Plain, 1.0f},
      {"medium over its goal twice: low", {20, 20}, Level::Scaled, 0.75f},
      {"one slow run among others changes nothing", {20, 13, 20, 13}, Level::Plain, 1.0f},
      {"frames either side of medium's goal settle at medium", {14, 16, 14, 16, 14}, Level::Plain, 1.0f},
      {"quick, high too dear, then the airport grows", {10, 10, 30, 13, 27, 27}, Level::Scaled, 0.75f},
      {"low for good, however quick later", {20, 20, 5, 5, 5, 5}, Level::Scaled, 0.75f},
      {"slow at low: the scale steps down to 0.6, then the scale-up goes unfiltered, and no further",
       {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18}, Level::Scaled, 0.6f, false},
      {"recovering from unfiltered: filtered again first", {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 12, 12},
       Level::Scaled, 0.6f, true},
      {"frames recover: the scale comes back a step", {18, 18, 18, 18, 18, 18, 12, 12}, Level::Scaled, 0.7f},
      {"between low's two lines the scale stays", {18, 18, 18, 18, 15, 15, 15, 15}, Level::Scaled, 0.7f},
      {"one run just over low's goal changes nothing", {20, 20, 18, 15, 18}, Level::Scaled, 0.75f},
      {"two runs far over low's goal lower the scale as far as the pixels it would save",
       {20, 20, 20, 20}, Level::Scaled, 0.65f},
      {"far enough over: straight to 0.6", {20, 20, 30, 30}, Level::Scaled, 0.6f},
      {"the quicker of the two runs sizes the step", {20, 20, 20, 30}, Level::Scaled, 0.65f},
      {"a slow start is not taken for slow frames", {20, 20, 40, 15, 15}, Level::Scaled, 0.75f},
      {"far over at 0.6: unfiltered, and nothing lower", {20, 20, 30, 30, 30, 30, 30}, Level::Scaled, 0.6f, false},
  };
  for (const Case& c : cases) {
    // A new governor for each case, since some decisions hold for good and would carry over into
    // the next.
    render::QualityGovernor governor;
    EXPECT_EQ(governor.level(), Level::Plain) << c.what;
    feedRuns(governor, c.runs);
    EXPECT_EQ(governor.level(), c.expected) << c.what;
    EXPECT_NEAR(governor.scale(), c.scale, 1e-4) << c.what;
    EXPECT_EQ(governor.filtered(), c.filtered) << c.what;
  }
}

// One governor goes through the whole story, so each step starts from the level and scale the one
// before left behind. Moving or removing a step changes what the later ones should log.
TEST(RenderQuality, a_change_waits_for_a_whole_run_and_says_why) {
  render::QualityGovernor governor;
  // The median counts, so a few slow frames in a quick run change nothing.
  feed(governor, 10, 100.0f);  // warm-up, not measured
  // Six of every 30 frames take 100 ms and the other 24 take 10 ms. The median is 10 ms, under the
  // 11.1 ms line, while the mean would be 28 ms and far over it.
  std::vector<std::string> lines;
  for (int run = 0; run < 2; ++run) {
    for (int i = 0; i < 30; ++i)
      if (auto line = governor.frame(i % 5 == 0 ? 0.1f : 0.01f)) lines.push_back(*line);
  }
  EXPECT_EQ(governor.level(), Level::Multisampled);
  // A single line for both runs: the first quick run is counted without a word, and the second
  // brings the change.
  EXPECT_EQ(lines, std::vector<std::string>{"renderer: frames take 10.0 ms at medium, under 11.1 ms; trying high (4x multisampling)"});
  // The new level needs its warm-up again, hence 40 frames. 20 ms would be too slow for medium but
  // is within what high is allowed.
  EXPECT_EQ(feed(governor, kRun, 20.0f),
            std::vector<std::string>{"renderer: frames take 20.0 ms at high, within its 25.0 ms goal; staying at high"});
  // One frame short of a run, so nothing may happen yet however slow the frames are; the next
  // frame completes it. There is no warm-up here because staying at high changed nothing.
  EXPECT_TRUE(feed(governor, 29, 40.0f).empty());
  EXPECT_EQ(governor.level(), Level::Multisampled);
  EXPECT_EQ(feed(governor, 1, 40.0f), std::vector<std::string>{"renderer: frames take 40.0 ms at high, over its 25.0 ms "
                                                                "goal; medium from now on (multisampling off)"});
  EXPECT_TRUE(feed(governor, kRun, 40.0f).empty());  // the first slow plain run
  // The second slow run in a row at medium. 30 frames are enough, as the run before it changed
  // nothing.
  EXPECT_EQ(feed(governor, 30, 40.0f), std::vector<std::string>{"renderer: frames take 40.0 ms at medium, over its 15.0 ms "
                                                                "goal; low from now on, the world drawn at 75% resolution"});
  feed(governor, kRun, 18.0f);
  // Just over the goal, so the scale gives up a single step of 5%.
  EXPECT_EQ(feed(governor, 30, 18.0f), std::vector<std::string>{"renderer: frames take 18.0 ms at low (75%), over its 16.7 "
                                                                "ms goal; the world drawn at 70% resolution"});
  feed(governor, kRun, 10.0f);
  // Going up takes two quick runs as well, and one step at a time: even 10 ms raises 70% to 75%
  // and no more.
  EXPECT_EQ(feed(governor, 30, 10.0f), std::vector<std::string>{"renderer: frames take 10.0 ms at low (70%), well within its "
                                                                "16.7 ms goal; the world drawn at 75% resolution"});
  // Far over: the scale goes down as far as the excess asks, then the filtering goes.
  EXPECT_TRUE(feed(governor, kRun, 30.0f).empty());
  EXPECT_EQ(feed(governor, 30, 30.0f), std::vector<std::string>{"renderer: frames take 30.0 ms at low (75%), over its 16.7 "
                                                                "ms goal; the world drawn at 60% resolution"});
  EXPECT_TRUE(feed(governor, kRun, 30.0f).empty());
  EXPECT_EQ(feed(governor, 30, 30.0f),
            std::vector<std::string>{"renderer: frames take 30.0 ms at low (60%), over its 16.7 ms goal; the world drawn at "
                                     "60% resolution and scaled up unfiltered"});
  // The warm-up and three whole runs, more than the two that any earlier step down needed.
  EXPECT_TRUE(feed(governor, kRun + 60, 30.0f).empty());  // nothing further to give up
  feed(governor, kRun, 10.0f);
  // What was given up last comes back first: the filtering returns while the scale stays at 60%.
  EXPECT_EQ(feed(governor, 30, 10.0f),
            std::vector<std::string>{"renderer: frames take 10.0 ms at low (60%, unfiltered), well within its 16.7 ms goal; "
                                     "the world drawn at 60% resolution"});
}

TEST(RenderQuality, medium_and_high_stay_as_set_low_moves_only_its_scale_and_a_gpu_without_multisampling_is_plain) {
  for (const auto& [quality, level] : {std::pair{Quality::Medium, Level::Plain}, std::pair{Quality::High, Level::Multisampled}}) {
    render::QualityGovernor governor(quality);
    // Two runs of 100 ms are over the goals of both medium and high and would lower a governor
    // left to choose for itself. With a set quality there is not even a log line.
    for (float ms : {5.0f, 100.0f, 100.0f}) EXPECT_TRUE(feed(governor, kRun, ms).empty());
    EXPECT_EQ(governor.level(), level);
    // Compared exactly, because the scale must not have been touched at all.
    EXPECT_EQ(governor.scale(), 1.0f);
  }
  render::QualityGovernor low(Quality::Low);
  EXPECT_NEAR(low.scale(), 0.75f, 1e-4);
  // Two runs to a step: 0.75 to 0.7, then to 0.65.
  feedRuns(low, {18, 18, 18, 18});
  EXPECT_EQ(low.level(), Level::Scaled);
  EXPECT_NEAR(low.scale(), 0.65f, 1e-4);
  // Two pairs of quick runs lead back through 0.7 to 0.75. The third pair shows that this is the
  // top: neither the scale nor the level goes higher.
  feedRuns(low, {5, 5, 5, 5, 5, 5});
  EXPECT_EQ(low.level(), Level::Scaled);
  EXPECT_NEAR(low.scale(), 0.75f, 1e-4);

  render::QualityGovernor governor;
  // 70 frames are the warm-up and two runs, just enough for 10 ms to bring high.
  feed(governor, kRun + 30, 10.0f);
  ASSERT_EQ(governor.level(), Level::Multisampled);
  // Takes effect at once, without waiting for a run to end.
  governor.noMultisampling();
  EXPECT_EQ(governor.level(), Level::Plain);
  // The same 70 quick frames that brought high above must now leave the level at plain.
  feed(governor, kRun + 30, 10.0f);
  EXPECT_EQ(governor.level(), Level::Plain);
}

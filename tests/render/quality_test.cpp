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
    if (auto line = governor.frame(ms / 1000.0f)) lines.push_back(*line);
  }
  return lines;
}

// A warm-up and one measured run.
constexpr int kRun = 40;

}  // namespace

TEST(RenderQuality, auto_follows_the_measured_frame_time) {
  struct Case {
    const char* what;
    std::vector<float> runs;  // the frame time of each run of kRun frames, in ms
    Level expected;
  };
  const Case cases[] = {
      {"quick GPU: multisampled and stays so", {8, 12, 19}, Level::Multisampled},
      {"one quick run is not enough", {8, 16, 8, 16}, Level::Plain},
      {"multisampling too dear: plain for good", {10, 10, 30, 10, 10}, Level::Plain},
      {"slow plain frames: the world scaled down", {30, 30}, Level::Scaled},
      {"one slow run among others changes nothing", {30, 18, 30, 18}, Level::Plain},
      {"frames either side of 20 ms settle plain", {19, 21, 19, 22, 20, 18, 23}, Level::Plain},
      {"quick, then multisampling dear, then the airport grows", {10, 10, 30, 15, 27, 27}, Level::Scaled},
      {"scaled for good, however quick later", {30, 30, 5, 5}, Level::Scaled},
  };
  for (const Case& c : cases) {
    render::QualityGovernor governor;
    EXPECT_EQ(governor.level(), Level::Plain) << c.what;
    // A run of 30 measured frames, after a warm-up at the start and after each change.
    bool warm = false;
    for (float ms : c.runs) {
      const Level before = governor.level();
      feed(governor, warm ? 30 : kRun, ms);
      warm = governor.level() == before;
    }
    EXPECT_EQ(governor.level(), c.expected) << c.what;
  }
}

TEST(RenderQuality, a_change_waits_for_a_whole_run_and_says_why) {
  render::QualityGovernor governor;
  // The median counts, so a few slow frames in a quick run change nothing.
  feed(governor, 10, 100.0f);  // warm-up, not measured
  for (int run = 0; run < 2; ++run) {
    for (int i = 0; i < 30; ++i) governor.frame(i % 5 == 0 ? 0.1f : 0.01f);
  }
  EXPECT_EQ(governor.level(), Level::Multisampled);
  EXPECT_TRUE(feed(governor, kRun - 1, 40.0f).empty());
  EXPECT_EQ(governor.level(), Level::Multisampled);
  const auto lines = feed(governor, 1, 40.0f);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "renderer: frames take 40 ms here; multisampling off");
  EXPECT_TRUE(feed(governor, kRun, 40.0f).empty());  // the first slow plain run
  EXPECT_EQ(feed(governor, 30, 40.0f),
            std::vector<std::string>{"renderer: frames take 40 ms here; drawing the world at a lower resolution"});
}

TEST(RenderQuality, a_fixed_quality_stays_and_a_gpu_without_multisampling_is_plain) {
  for (const auto& [quality, level] : {std::pair{Quality::Low, Level::Scaled}, std::pair{Quality::Medium, Level::Plain},
                                       std::pair{Quality::High, Level::Multisampled}}) {
    render::QualityGovernor governor(quality);
    for (float ms : {5.0f, 100.0f}) EXPECT_TRUE(feed(governor, kRun, ms).empty());
    EXPECT_EQ(governor.level(), level);
  }
  render::QualityGovernor governor;
  feed(governor, kRun + 30, 10.0f);
  ASSERT_EQ(governor.level(), Level::Multisampled);
  governor.noMultisampling();
  EXPECT_EQ(governor.level(), Level::Plain);
  feed(governor, kRun, 10.0f);
  EXPECT_EQ(governor.level(), Level::Plain);
}

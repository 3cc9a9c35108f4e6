/*
 * Scripts taps of P and O by frame number and steps the world past them, checking the time scale,
 * the screenshot folder, the capture count and the log line after each stretch.
 */
#include "tools/m_getinput.h"

#include <gtest/gtest.h>

#include "core/m_coin.h"
#include "support/game_fixture.h"

using namespace game;
using testing_support::GameFixture;

namespace {

struct Keys : engine::InputSource {
  std::map<int, std::string> at;  // frame -> key tapped
  void poll(int frame, engine::InputFrame& out) override {
    if (auto it = at.find(frame); it != at.end()) {
      // Down and up land in the same frame, so no key stays held and P on frames 9 and 10 counts
      // as two presses.
      out.keyDown(it->second);
      out.keyUp(it->second);
    }
  }
};

}  // namespace

TEST_F(GameFixture, pause_takes_a_screenshot_into_its_own_folder_and_resume_restores_speed) {
  Keys keys;
  keys.at = {{3, "P"}, {6, "O"}, {9, "P"}, {10, "P"}, {12, "O"}};
  start(&keys);
  // Half speed, not 1, so restoring the saved speed can be told from resetting to normal.
  world->setTimeScale(0.5f);
  for (int i = 0; i < 4; ++i) world->step();
  EXPECT_EQ(world->timeScale(), 0.0f);
  const auto folder = data / "airport_Screenshot" / "1080x1920";
  EXPECT_EQ(M_GetInput::ScreenshotFolder(), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(world->capture().requestCount(), 1);
  std::string line;
  // Keeps the last matching line; with none, the empty string fails the checks below.
  for (const auto& l : world->log().lines())
    if (l.rfind("***", 0) == 0) line = l;
  EXPECT_EQ(line.rfind("***截图成功:1080x1920_", 0), 0u) << line;
  EXPECT_NE(line.find("  |***存放路径" + folder.string() + "  |***该尺寸数量1"), std::string::npos) << line;
  for (int i = 0; i < 3; ++i) world->step();
  EXPECT_EQ(world->timeScale(), 0.5f);  // O: the speed P paused
  // P twice before O: the second P saves 0, so O leaves the game paused.
  for (int i = 0; i < 6; ++i) world->step();
  EXPECT_EQ(world->timeScale(), 0.0f);
  // Frames 3, 9 and 10: P requests a capture even while already paused.
  EXPECT_EQ(world->capture().requestCount(), 3);
}

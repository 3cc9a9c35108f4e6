/*
 * Drives the developer keys through scripted input: C pays coins, P pauses and takes a screenshot,
 * and O restores the speed. Most tests fill a frame-to-key schedule, step the world past those
 * frames and then look at the time scale, the number of capture requests and the log. A capture is
 * only queued when it is asked for and goes to a backend at the end of a frame, so several tests
 * inspect the request instead of a picture. The last test runs the real program in a window, where
 * files are written.
 */
#include "core/m_getinput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "core/m_coin.h"
#include "core/m_level.h"
#include "core/m_main.h"
#include "core/ui_manager.h"
#include "support/game_fixture.h"
#include "tools/screen_shot.h"

using namespace game;
using testing_support::GameFixture;

namespace {

// A multimap lets several keys share a frame. Each tap goes down and up in the same poll, so no
// key stays held into the next frame. The schedule is looked up at every poll, so a test may
// replace it while the world runs.
struct Keys : engine::InputSource {
  std::multimap<int, std::string> at;  // frame -> key tapped
  void poll(int frame, engine::InputFrame& out) override {
    auto [b, e] = at.equal_range(frame);
    for (auto it = b; it != e; ++it) {
      out.keyDown(it->second);
      out.keyUp(it->second);
    }
  }
};

// Picks out the log lines that begin with three asterisks, the mark of a screenshot message; rfind
// from position 0 matches only at the start of the line.
std::vector<std::string> screenshotLines(engine::World& w) {
  std::vector<std::string> out;
  for (const auto& l : w.log().lines())
    if (l.rfind("***", 0) == 0) out.push_back(l);
  return out;
}

}  // namespace

TEST_F(GameFixture, c_grants_a_thousand_coins_a_press_with_the_wallets_display) {
  Keys keys;
  keys.at = {{2, "C"}, {4, "C"}, {6, "C"}};
  start(&keys);
  steps(7);
  EXPECT_EQ(M_Coin::Coin(), 4000);
  // The wallet holds 4000 at once, 1000 plus three presses, but the label needs these frames to
  // catch up.
  steps(40);  // the label counts up to the new balance
  EXPECT_EQ(UI_Manager::CoinText->text, "4000");
}

TEST_F(GameFixture, pause_takes_a_screenshot_into_its_own_folder_and_resume_restores_speed) {
  Keys keys;
  // The speed starts at 0.5. P at frame 3 saves 0.5 and pauses, and O at 6 restores it. P at 9
  // saves 0.5 again, P at 10 saves the 0 already in force, and so O at 12 restores 0.
  keys.at = {{3, "P"}, {6, "O"}, {9, "P"}, {10, "P"}, {12, "O"}};
  start(&keys);
  world->setTimeScale(0.5f);
  steps(4);
  EXPECT_EQ(world->timeScale(), 0.0f);
  const auto folder = data / "airport_Screenshot" / "1080x1920";
  EXPECT_EQ(M_GetInput::ScreenshotFolder(), folder);
  EXPECT_TRUE(std::filesystem::is_directory(folder));
  EXPECT_EQ(world->capture().requestCount(), 1);
  const auto lines = screenshotLines(*world);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].rfind("***截图成功:1080x1920_", 0), 0u) << lines[0];
  // The Chinese parts of the line give the folder the picture is stored in and the number of
  // pictures of that size, here 1.
  EXPECT_NE(lines[0].find(".png  |***存放路径" + folder.string() + "  |***该尺寸数量1"), std::string::npos) << lines[0];
  steps(3);
  EXPECT_EQ(world->timeScale(), 0.5f);  // O: the speed P paused
  // P twice before O: the second P saves 0, so O leaves the game paused.
  steps(6);
  EXPECT_EQ(world->timeScale(), 0.0f);
  EXPECT_EQ(world->capture().requestCount(), 3);
}

TEST_F(GameFixture, a_levels_screenshot_key_takes_a_second_shot_and_o_still_restores_the_speed) {
  Keys keys;
  keys.at = {{3, "P"}, {5, "O"}};
  start(&keys);
  // The game root is the scene's first object and M_Main its first component, so the developer
  // keys are read before any other per-frame step: P saves the speed before a level's key pauses.
  ASSERT_EQ(world->root(0)->components().front().get(), M_Main::main);
  // The holder is placed under the loaded level, so its component belongs to the level and takes
  // its turn after M_Main's. Both answer the same P, which makes two requests in one frame.
  engine::GameObject& holder = world->createObject("Shooter", M_Main::main->level->Instance());
  holder.addComponent<ScreenShot>().open = true;
  world->setTimeScale(0.75f);
  steps(3);
  EXPECT_EQ(world->timeScale(), 0.0f);
  EXPECT_EQ(world->capture().requestCount(), 2);
  const auto lines = screenshotLines(*world);
  ASSERT_EQ(lines.size(), 2u);
  // Only the part before the extension is compared, because the text after it holds a count that
  // could differ by itself. Equal names would make the second picture overwrite the first.
  EXPECT_NE(lines[0].substr(0, lines[0].find(".png")), lines[1].substr(0, lines[1].find(".png")));
  steps(2);
  EXPECT_EQ(world->timeScale(), 0.75f);

  holder.getComponent<ScreenShot>()->open = false;
  // Five frames have run, so the next three reach frame 8. With the level's component closed, P
  // adds one request to the two before.
  keys.at = {{8, "P"}};
  steps(3);
  EXPECT_EQ(world->capture().requestCount(), 3);  // only the developer key's
}

TEST_F(GameFixture, screenshot_names_differ_between_sessions_and_leave_the_games_random_numbers_alone) {
  std::vector<std::string> names;
  for (int run = 0; run < 2; ++run) {
    start();  // the same seed both times
    // A copy of the generator taken before the shot. If naming the file drew from the game's
    // generator, the two would be out of step at the next call, and taking a picture would change
    // how a seeded game plays on.
    engine::Random before = world->random();
    M_GetInput::TakeScreenshot();
    EXPECT_EQ(world->random().next(), before.next());
    // No frame ends between the request and this check, so the capture is still queued and its
    // name can be read without a file being written.
    ASSERT_EQ(world->capture().pending().size(), 1u);
    names.push_back(world->capture().pending()[0].filename().string());
  }
  EXPECT_NE(names[0], names[1]);
}

TEST(ScreenshotFolder, only_a_trailing_assets_part_is_replaced) {
  // Only a last part that is exactly Assets is swapped for the screenshot folder and the size. An
  // Assets higher up stays, MyAssets does not count, and a path without such an ending comes back
  // unchanged.
  const struct {
    const char* data;
    const char* folder;
  } cases[] = {
      {"/home/u/.local/share/airport/Assets", "/home/u/.local/share/airport/airport_Screenshot/720x1280"},
      {"/mnt/Assets/games/airport/Assets", "/mnt/Assets/games/airport/airport_Screenshot/720x1280"},
      {"/mnt/Assets/games/airport", "/mnt/Assets/games/airport"},
      {"/home/u/MyAssets", "/home/u/MyAssets"},
  };
  for (const auto& c : cases) EXPECT_EQ(M_GetInput::ScreenshotFolderFor(c.data, "airport", "720x1280"), c.folder) << c.data;
}

TEST_F(GameFixture, a_data_folder_inside_an_assets_folder_keeps_its_screenshots) {
  // The folder has to be set before start(). Here Assets is a parent of the data folder, so
  // replacing that part of the path would put the pictures outside the game's own folder.
  data = scratch / "Assets" / "airport";
  start();
  M_GetInput::TakeScreenshot();
  EXPECT_TRUE(std::filesystem::is_directory(data / "airport_Screenshot" / "1080x1920"));
}

// A relative --data-dir: the folder made and the path the capture writes to are one place.
TEST_F(GameFixture, a_relative_data_folder_puts_screenshots_where_the_capture_writes_them) {
  data = std::filesystem::relative(scratch / "rel", std::filesystem::current_path());
  ASSERT_TRUE(data.is_relative());
  start();
  std::filesystem::path requested;
  world->capture().setBackend([&](const std::filesystem::path& p) {
    requested = p;
    return true;
  });
  M_GetInput::TakeScreenshot();
  // No frame is stepped in this test, so the queued request is passed to the backend by hand.
  world->capture().endOfFrame();
  ASSERT_FALSE(requested.empty());
  EXPECT_TRUE(requested.is_absolute()) << requested;
  EXPECT_TRUE(std::filesystem::is_directory(requested.parent_path())) << requested;
  // The two paths may be spelled differently, so the check asks whether they are the same
  // directory on disk instead of comparing text.
  EXPECT_TRUE(std::filesystem::equivalent(requested.parent_path(), scratch / "rel" / "airport_Screenshot" / "1080x1920"));
}

TEST_F(GameFixture, a_screenshot_folder_that_cannot_be_made_takes_nothing_and_stays_paused) {
  Keys keys;
  keys.at = {{2, "P"}};
  // A plain file already has the folder's name, so the directory cannot be created. P must still
  // pause the game, but no capture is requested and no success line is logged.
  test_support::writeBytes(data / "airport_Screenshot", "in the way");
  start(&keys);
  steps(3);
  EXPECT_EQ(world->timeScale(), 0.0f);
  EXPECT_EQ(world->capture().requestCount(), 0);
  EXPECT_TRUE(screenshotLines(*world).empty());
}

// In a window the captures are really written, so the second one counts the first; the folder is
// named after the window's size.
TEST(WindowedScreenshots, two_of_one_size_count_one_then_two) {
  // The program is started as a separate process that opens a window, so without a display there
  // is nothing to test.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  test_support::ScratchFolder dir;
  test_support::writeBytes(dir / "keys.json", R"([{"frame": 3, "type": "key", "key": "P"},
                                                   {"frame": 6, "type": "key", "key": "P"}])");
  // Nine frames leave room after the second P at frame 6 for its picture to be written. The output
  // goes to a file so that it can be shown if the run fails.
  const std::string cmd = std::string(AIRPORT_EXE) + " --frames 9 --screen 450x800 --input " + (dir / "keys.json").string() +
                          " --data-dir " + (dir / "data").string() + " --dump " + (dir / "dump.json").string() +
                          " > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << test_support::readBytes(dir / "out.txt");
  const auto dump = nlohmann::json::parse(test_support::readBytes(dir / "dump.json"));
  std::vector<std::string> counts;
  std::string folder;
  for (const std::string line : dump["log"]) {
    const auto at = line.find("  |***该尺寸数量");
    if (line.rfind("***截图成功:", 0) != 0 || at == std::string::npos) continue;
    // The count is whatever follows its label to the end of the line. The label's length is taken
    // from the string itself because its characters are several bytes long in UTF-8.
    counts.push_back(line.substr(at + std::string("  |***该尺寸数量").size()));
    folder = line.substr(line.find("  |***存放路径") + std::string("  |***存放路径").size());
    folder = folder.substr(0, folder.find("  |"));
  }
  EXPECT_EQ(counts, (std::vector<std::string>{"1", "2"}));
  ASSERT_FALSE(folder.empty());
  EXPECT_EQ(std::filesystem::path(folder), dir / "data" / "airport_Screenshot" / "450x800");
  int pngs = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) pngs += e.path().extension() == ".png";
  // The log alone would not prove that anything was saved, so the files are counted too; two shots
  // under one name would leave a single file.
  EXPECT_EQ(pngs, 2);
}

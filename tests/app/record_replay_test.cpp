// A session recorded with --record and replayed with --headless --input on a copy of the data
// folder as it was at the start ends in the same dump. The windowed case needs a display
// (scripts/test.sh starts Xvfb) and is skipped without one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/app.h"
#include "platform/input.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Walks with the keys, takes 1000 coins, then drags the player about (window pixels of the
// default 540x960 window).
constexpr const char* kSession = R"([
  {"frame": 3, "type": "keydown", "key": "W"},
  {"frame": 12, "type": "keydown", "key": "D"},
  {"frame": 20, "type": "keyup", "key": "W"},
  {"frame": 24, "type": "keyup", "key": "D"},
  {"frame": 26, "type": "key", "key": "C"},
  {"frame": 30, "type": "press", "x": 270, "y": 600},
  {"frame": 31, "type": "move", "x": 200, "y": 700},
  {"frame": 42, "type": "move", "x": 350, "y": 500},
  {"frame": 52, "type": "release", "x": 350, "y": 500}
])";

class RecordReplay : public ::testing::Test {
 protected:
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "airport");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::run(static_cast<int>(argv.size()), argv.data());
  }
  nlohmann::json readJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
  }
  // A data folder with a game already played a little, and a copy of it for the replay.
  void prepareData() {
    ASSERT_EQ(run({"--headless", "--frames", "20", "--data-dir", (dir / "data").string()}), 0);
    fs::copy(dir / "data", dir / "copy", fs::copy_options::recursive);
  }
  glm::vec3 playerIn(const nlohmann::json& dump) {
    for (const auto& e : dump["scene"])
      if (e["name"] == "PlayerRoot") return {e["position"][0], e["position"][1], e["position"][2]};
    ADD_FAILURE() << "no PlayerRoot in the dump";
    return glm::vec3(0.0f);
  }
  // The same end, save for what the window's renderer logged about the machine it drew on.
  void expectSameEnd(nlohmann::json recorded, const nlohmann::json& replayed) {
    EXPECT_EQ(recorded["frames"], replayed["frames"]);
    EXPECT_EQ(recorded["time"], replayed["time"]);
    EXPECT_EQ(recorded["prefs"], replayed["prefs"]);
    EXPECT_EQ(recorded["scene"], replayed["scene"]);
    auto& log = recorded["log"];
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const nlohmann::json& l) { return l.get<std::string>().starts_with("renderer: "); }),
              log.end());
    EXPECT_EQ(recorded, replayed) << "the whole dump";
  }

  test_support::ScratchFolder scratch;
  fs::path dir = scratch.path();
};

TEST_F(RecordReplay, a_windowed_session_replayed_headless_ends_in_the_same_dump) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  prepareData();
  std::ofstream(dir / "session.json") << kSession;
  const std::string cmd = std::string(AIRPORT_EXE) + " --frames 60 --seed 5 --input " + (dir / "session.json").string() +
                          " --record " + (dir / "rec.json").string() + " --data-dir " + (dir / "data").string() +
                          " --dump " + (dir / "window.json").string() + " > " + (dir / "out.txt").string() + " 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  std::string error;
  auto recording = engine::ScriptInput::load(dir / "rec.json", &error);
  ASSERT_TRUE(recording) << error;
  EXPECT_EQ(recording->lastTimedFrame(), 60);
  int measured = 0;
  for (int f = 2; f <= 60; ++f) measured += recording->duration(f) != 1.0f / 60.0f;
  EXPECT_GT(measured, 30) << "the frames last as long as the window took to draw them";

  ASSERT_EQ(run({"--headless", "--seed", "5", "--input", (dir / "rec.json").string(), "--data-dir",
                 (dir / "copy").string(), "--dump", (dir / "replay.json").string()}),
            0);
  const auto window = readJson(dir / "window.json");
  const auto replay = readJson(dir / "replay.json");
  EXPECT_GT(glm::length(playerIn(window)), 1.0f) << "the session walked";
  EXPECT_EQ(window["prefs"]["Coin"], 2000) << "and took the coins";
  expectSameEnd(window, replay);
}

TEST_F(RecordReplay, a_headless_recording_replays_its_own_frame_durations) {
  prepareData();
  std::ofstream(dir / "session.json") << kSession;
  // 45 frames per second here; the replay's own default is 60, so only the recorded durations
  // can make it end alike.
  ASSERT_EQ(run({"--headless", "--frames", "90", "--fps", "45", "--screen", "540x960", "--input",
                 (dir / "session.json").string(), "--record", (dir / "rec.json").string(), "--data-dir",
                 (dir / "data").string(), "--dump", (dir / "first.json").string()}),
            0);
  ASSERT_EQ(run({"--headless", "--input", (dir / "rec.json").string(), "--data-dir", (dir / "copy").string(),
                 "--dump", (dir / "replay.json").string()}),
            0);
  const auto first = readJson(dir / "first.json");
  EXPECT_NEAR(first["time"].get<double>(), 90.0 / 45.0, 1e-4);
  expectSameEnd(first, readJson(dir / "replay.json"));
}

TEST_F(RecordReplay, a_recording_that_cannot_be_written_fails_before_the_session) {
  testing::internal::CaptureStderr();
  const fs::path bad = dir / "no" / "such" / "folder" / "rec.json";
  EXPECT_EQ(run({"--headless", "--frames", "5", "--record", bad.string(), "--data-dir", (dir / "data").string(),
                 "--dump", (dir / "dump.json").string()}),
            2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("cannot write the recording " + bad.string()), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "dump.json")) << "no session ran";

  // A script without durations is no recording: a headless run then needs --frames.
  std::ofstream(dir / "script.json") << R"([{"frame": 2, "type": "key", "key": "C"}])";
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--headless", "--input", (dir / "script.json").string(), "--data-dir", (dir / "data").string()}), 2);
  const std::string err2 = testing::internal::GetCapturedStderr();
  EXPECT_NE(err2.find("--headless needs --frames N"), std::string::npos) << err2;
}

}  // namespace

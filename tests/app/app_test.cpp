#include "app/app.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

class AppRun : public ::testing::Test {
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

  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }

  test_support::ScratchFolder scratch;
  fs::path dir = scratch.path();
  std::string scene = std::string(AIRPORT_SOURCE_DIR) + "/tests/data/small_scene.json";
};

TEST_F(AppRun, headless_run_of_a_scene_dumps_frames_time_and_objects) {
  ASSERT_EQ(run({"--headless", "--frames", "30", "--scene", scene, "--data-dir", (dir / "data").string(), "--dump",
                 (dir / "dump.json").string()}),
            0);
  auto d = readJson(dir / "dump.json");
  EXPECT_EQ(d["frames"], 30);
  EXPECT_NEAR(d["time"].get<double>(), 0.5, 1e-6);
  EXPECT_EQ(d["haptic_pulses"], 0);
  EXPECT_TRUE(d["prefs"].is_object());
  EXPECT_TRUE(d["log"].is_array());
  std::map<std::string, nlohmann::json> byPath;
  for (auto& e : d["scene"]) byPath[e["path"]] = e;
  ASSERT_TRUE(byPath.count("Box/Child"));
  EXPECT_EQ(byPath["Box/Child"]["position"], nlohmann::json({1.0, 3.0, 3.0}));
  EXPECT_EQ(byPath["Box/Child"]["name"], "Child");
  EXPECT_EQ(byPath["HUD/Canvas/Label"]["text"], "hello");
  EXPECT_EQ(byPath["HUD/Canvas/Label"]["size"], nlohmann::json({300.0, 60.0}));
  EXPECT_EQ(byPath["HUD/Canvas/Hidden"]["active"], false);
}

TEST_F(AppRun, same_inputs_and_seed_give_the_same_dump) {
  auto input = write("in.json", R"([{"frame": 2, "type": "press", "x": 10, "y": 10},
                                    {"frame": 4, "type": "release", "x": 20, "y": 10}])");
  std::string dumps[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path out = dir / ("d" + std::to_string(i) + ".json");
    ASSERT_EQ(run({"--headless", "--frames", "10", "--seed", "7", "--scene", scene, "--input", input.string(),
                   "--data-dir", (dir / ("data" + std::to_string(i))).string(), "--dump", out.string()}),
              0);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    dumps[i] = ss.str();
  }
  EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(AppRun, bad_flags_and_input_files_fail_without_touching_saved_data) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  write("data/prefs.json", R"({"version":1,"ints":{"Coin":42},"floats":{},"strings":{}})");
  auto broken = write("broken.json", R"([{"frame": 1, "type": "press", "x": "left"}])");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"--headless"}},
      {{"--headless", "--frames", "-3"}},
      {{"--headless", "--frames", "5", "--screen", "1080by1920"}},
      {{"--headless", "--frames", "5", "--fps", "0"}},
      {{"--headless", "--frames", "5", "--input", (dir / "missing.json").string()}},
      {{"--headless", "--frames", "5", "--input", broken.string()}},
      {{"--headless", "--frames", "5", "--bogus"}},
  };
  for (auto& c : cases) {
    auto args = c.args;
    args.push_back("--data-dir");
    args.push_back(data.string());
    args.push_back("--scene");
    args.push_back(scene);
    EXPECT_NE(run(args), 0) << args[1] << " " << (args.size() > 2 ? args[2] : "");
  }
  std::ifstream in(data / "prefs.json");
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), R"({"version":1,"ints":{"Coin":42},"floats":{},"strings":{}})");
}

}  // namespace

namespace {

TEST_F(AppRun, the_game_starts_with_a_thousand_coins_on_level_one) {
  const fs::path data = dir / "data";
  ASSERT_EQ(run({"--headless", "--frames", "10", "--data-dir", data.string(), "--dump", (dir / "d.json").string()}), 0);
  auto d = readJson(dir / "d.json");
  EXPECT_EQ(d["prefs"]["Coin"], 1000);
  EXPECT_EQ(d["prefs"]["Level"], 1);
  EXPECT_EQ(d["haptic_pulses"], 1);
  auto disk = readJson(data / "prefs.json");
  EXPECT_EQ(disk["ints"]["Coin"], 1000);
  EXPECT_EQ(disk["ints"]["Level"], 1);
  bool sawPlayer = false;
  for (auto& e : d["scene"]) {
    if (e["path"] == "HUD/Canvas/CoinBG/CoinText") {
      EXPECT_EQ(e["text"], "1000");
    } else if (e["path"] == "HUD/Canvas/CoinBG") {
      EXPECT_NEAR(e["size"][0].get<double>(), 158.64, 1e-4);
    } else if (e["path"] == "HUD/Canvas/LevelText") {
      EXPECT_EQ(e["text"], "Level1");
    } else if (e["name"] == "PlayerRoot") {
      sawPlayer = true;
      EXPECT_EQ(e["components"], nlohmann::json({"PlayerMove", "CapsuleCollider", "Body"}));
    }
  }
  EXPECT_TRUE(sawPlayer);
  // A second run on the same folder keeps the values.
  ASSERT_EQ(run({"--headless", "--frames", "10", "--data-dir", data.string(), "--dump", (dir / "d2.json").string()}), 0);
  EXPECT_EQ(readJson(dir / "d2.json")["prefs"], d["prefs"]);
}

}  // namespace

namespace {

TEST_F(AppRun, autoplay_writes_its_report_and_chart_and_refuses_half_asked_runs) {
  const auto report = dir / "report.json";
  ASSERT_EQ(run({"--headless", "--autoplay", "--minutes", "0.05", "--report", report.string(), "--data-dir",
                 (dir / "data").string()}),
            0);
  const auto r = readJson(report);
  EXPECT_NEAR(r["time"].get<double>(), 3.0, 0.05);
  EXPECT_TRUE(r["accounting"]["balanced"].get<bool>());
  std::ifstream svg(dir / "report.svg");
  std::stringstream text;
  text << svg.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos);
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--autoplay", "--minutes", "1", "--report", report.string()},      // not headless
           {"--headless", "--autoplay", "--report", report.string()},           // no minutes
           {"--headless", "--autoplay", "--minutes", "1"},                      // no report
           {"--headless", "--autoplay", "--minutes", "nan", "--report", "r"}})  // not a number of minutes
    EXPECT_NE(run(args), 0);
}

}  // namespace

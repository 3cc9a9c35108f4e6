/*
 * Runs the whole application through its command line and judges it by exit code, console output
 * and the files it leaves. Most tests call app::run inside the test process with a scratch folder
 * for saves and outputs, then read the JSON dump or report back. The RecordReplay tests go
 * further: they record a session, in a real window or headless, replay it on a copy of the
 * starting save and compare the two dumps. That copy has to be taken before the recorded session
 * runs, because the session changes its own save.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"
#include "platform/input.h"
#include "support/scratch_folder.h"

using test_support::readBytes;

namespace {

namespace fs = std::filesystem;

// Gives each test its own scratch folder and a small scene to run. The application runs in the
// same process, so captured output, environment variables and folder locks are shared between a
// test and the game it starts.
class AppRun : public ::testing::Test {
 protected:
  // Takes the arguments without the program name, which is put in front here. The pointers lead
  // into the strings of args, so the insert has to come first: growing the vector afterwards could
  // move the strings and leave the pointers dangling.
  int run(std::vector<std::string> args) {
    args.insert(args.begin(), "airport");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    return app::run(static_cast<int>(argv.size()), argv.data());
  }

  // A missing or malformed file makes the parser throw, which the test framework reports as a
  // failure of the calling test.
  nlohmann::json readJson(const fs::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
  }

  // The name may hold a subfolder, as in data/prefs.json, but that folder must exist already
  // because a stream creates none. The temporary stream closes at the end of its statement, so the
  // file is complete before its path is returned. An existing file is replaced.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name) << text;
    return dir / name;
  }

  // Must stay above dir, which is initialised from it: members are set up in the order of their
  // declaration.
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
  // No --fps is given, so the default of 60 applies: 30 frames / 60 = 0.5 s.
  EXPECT_NEAR(d["time"].get<double>(), 0.5, 1e-6);
  EXPECT_EQ(d["haptic_pulses"], 0);
  EXPECT_TRUE(d["prefs"].is_object());
  EXPECT_TRUE(d["log"].is_array());
  // Keyed by path so that the checks do not depend on the order of the objects in the dump.
  std::map<std::string, nlohmann::json> byPath;
  for (auto& e : d["scene"]) byPath[e["path"]] = e;
  // Asserted first, because indexing the map with a path it lacks would quietly add an empty
  // entry.
  ASSERT_TRUE(byPath.count("Box/Child"));
  EXPECT_EQ(byPath["Box/Child"]["position"], nlohmann::json({1.0, 3.0, 3.0}));
  EXPECT_EQ(byPath["Box/Child"]["name"], "Child");
  EXPECT_EQ(byPath["HUD/Canvas/Label"]["text"], "hello");
  EXPECT_EQ(byPath["HUD/Canvas/Label"]["size"], nlohmann::json({300.0, 60.0}));
  EXPECT_EQ(byPath["HUD/Canvas/Hidden"]["active"], false);
}

TEST_F(AppRun, same_inputs_and_seed_give_the_same_dump) {
  // The press and the release lie 10 pixels apart, so the runs compared have real input to handle.
  auto input = write("in.json", R"([{"frame": 2, "type": "press", "x": 10, "y": 10},
                                    {"frame": 4, "type": "release", "x": 20, "y": 10}])");
  std::string dumps[2];
  for (int i = 0; i < 2; ++i) {
    const fs::path out = dir / ("d" + std::to_string(i) + ".json");
    // Each run has a data folder of its own; on a shared one the second run would start from the
    // first one's save and could not be expected to match.
    ASSERT_EQ(run({"--headless", "--frames", "10", "--seed", "7", "--scene", scene, "--input", input.string(),
                   "--data-dir", (dir / ("data" + std::to_string(i))).string(), "--dump", out.string()}),
              0);
    std::ifstream in(out);
    std::stringstream ss;
    ss << in.rdbuf();
    dumps[i] = ss.str();
  }
  // Compared as text rather than as parsed JSON, so the order of keys and the way numbers are
  // written must match too.
  EXPECT_EQ(dumps[0], dumps[1]);
}

TEST_F(AppRun, bad_flags_and_input_files_fail_without_touching_saved_data) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  // A recognisable save: any run that writes to it, even with defaults, changes these bytes.
  write("data/prefs.json", R"({"version":1,"ints":{"Coin":42},"floats":{},"strings":{}})");
  // Valid JSON with a wrong type, since x must be a number. It gets past the parser and has to be
  // caught by the check of the event itself.
  auto broken = write("broken.json", R"([{"frame": 1, "type": "press", "x": "left"}])");
  // Several rows sit just past an integer limit. 2147483648 is one more than a 32-bit int holds;
  // 4294967296 would wrap to 0 in 32 bits and 4294967297 to 1, both of which would look like
  // usable values. The run of 90000 minutes at 1000 frames per second has two numbers that are
  // fine alone, but together they ask for 90000 * 60 * 1000 = 5.4 billion frames.
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"--headless"}},
      {{"--headless", "--frames", "-3"}},
      {{"--headless", "--frames", "5", "--screen", "1080by1920"}},
      {{"--headless", "--frames", "5", "--fps", "0"}},
      {{"--headless", "--frames", "5", "--quality", "ultra"}},
      {{"--headless", "--frames", "5", "--input", (dir / "missing.json").string()}},
      {{"--headless", "--frames", "5", "--input", broken.string()}},
      {{"--headless", "--frames", "5", "--bogus"}},
      {{"--headless", "--frames", "99999999999999999999"}},
      {{"--headless", "--frames", "5", "--fps", "nan"}},
      {{"--headless", "--frames", "5", "--physics-step", "nan"}},
      {{"--headless", "--frames", "5", "--screen", "4294967297x1"}},
      {{"--headless", "--frames", "5", "--screen", "1080x1920x3"}},
      {{"--headless", "--frames", "5", "--seed", "4294967296"}},
      {{"--headless", "--frames", "5", "--input", "/dev/zero"}},
      {{"--headless", "--frames", "5", "--dump", (dir / "missing" / "dump.json").string()}},
      {{"--headless", "--frames", "5", "--dump", dir.string()}},
      {{"--headless", "--frames", "2147483648"}},
      {{"--headless", "--frames", "5", "--fps", "1e30"}},
      {{"--headless", "--autoplay", "--minutes", "10", "--fps", "1e30", "--report", (dir / "r.json").string()}},
      {{"--headless", "--autoplay", "--minutes", "90000", "--fps", "1000", "--report", (dir / "r.json").string()}},
      // Outputs aimed at the save, or at each other.
      {{"--headless", "--frames", "5", "--dump", (data / "prefs.json").string(), "--record", (data / "prefs.json.bak").string()}},
      {{"--headless", "--frames", "5", "--dump", (dir / "out.json").string(), "--record", (dir / "out.json").string()}},
      {{"--headless", "--autoplay", "--minutes", "1", "--report", (data / "r.json").string()}},
      {{"--headless", "--autoplay", "--minutes", "1", "--report", (dir / "r.json").string(), "--dump", (dir / "r.svg").string()}},
      {{"--headless", "--autoplay", "--minutes", "1", "--seeds", "", "--report", (dir / "r.json").string()}},
      {{"--headless", "--autoplay", "--minutes", "1", "--report", (dir / "r.json").string(), "--save-after", "saves", "--saves", data.string()}},
      {{"--headless", "--autoplay", "--minutes", "1", "--report", (dir / "r.json").string(), "--save-after", "data", "--saves", dir.string()}},
  };
  // A good save folder and scene are added to each row, so what is refused is the row's own flags
  // and not something they left out.
  for (auto& c : cases) {
    auto args = c.args;
    args.push_back("--data-dir");
    args.push_back(data.string());
    args.push_back("--scene");
    args.push_back(scene);
    // The exact code matters: a crash or a failure later in the run would also be nonzero. The
    // row's first flags are printed to tell which one failed.
    EXPECT_EQ(run(args), app::kExitUsage) << args[1] << " " << (args.size() > 2 ? args[2] : "");
  }
  std::ifstream in(data / "prefs.json");
  std::stringstream ss;
  ss << in.rdbuf();
  // Byte for byte, so even a rewrite with the same values but other spacing counts as touching the
  // save.
  EXPECT_EQ(ss.str(), R"({"version":1,"ints":{"Coin":42},"floats":{},"strings":{}})");
  // Two outputs on one path have to be noticed before either is opened. The chart goes beside the
  // report as r.svg, which is why a dump to r.svg clashes with a report to r.json.
  EXPECT_FALSE(fs::exists(dir / "out.json"));
  EXPECT_FALSE(fs::exists(dir / "r.svg"));
}

// A bad number is quoted back as given, with the range it must be in.
TEST_F(AppRun, bad_numbers_are_named_with_their_range) {
  // The message is searched for as a part of the output, so a row may stop early: the one for
  // --physics-step leaves out the quoted value.
  struct Case {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"--headless", "--frames", "5", "--fps", "0"}, "--fps: expected a number above 0 and at most 1000, got \"0\""},
      {{"--headless", "--frames", "5", "--fps", "60x"}, "--fps: expected a number above 0 and at most 1000, got \"60x\""},
      {{"--headless", "--frames", "5", "--physics-step", "inf"}, "--physics-step: expected a number from 0.001 to 1"},
      {{"--headless", "--autoplay", "--minutes", "nan", "--report", (dir / "r.json").string()},
       "--minutes: expected a number above 0 and at most 100000, got \"nan\""},
      {{"--headless", "--frames", "5", "--data-dir", ""}, "--data-dir: expected a folder, got an empty path"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(c.args), app::kExitUsage);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    // Keeps the answer to a short message; a long help text printed after it would fail here.
    EXPECT_LT(err.size(), 300u) << err;
  }
}

// One game per save folder: a second one would write its stale progress over the first's.
TEST_F(AppRun, a_save_folder_in_use_is_left_alone_and_a_data_folder_that_is_a_file_is_a_bad_value) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  const std::string saved = R"({"version":1,"ints":{"Coin":48000},"floats":{},"strings":{}})";
  write("data/prefs.json", saved);
  // The test holds the lock itself and so plays the part of the other game. It must stay held
  // until the refused runs are done.
  engine::FolderLock other;
  ASSERT_EQ(other.acquire(data, nullptr), engine::FolderLock::Result::Locked);
  // Plain headless runs and autoplay are both tried, since both play on the save folder.
  for (const auto& args : {std::vector<std::string>{"--headless", "--frames", "5", "--scene", scene},
                           std::vector<std::string>{"--headless", "--autoplay", "--minutes", "0.01", "--report", (dir / "r.json").string()}}) {
    auto a = args;
    a.insert(a.end(), {"--data-dir", data.string()});
    testing::internal::CaptureStderr();
    // A code of its own, so a caller can tell a busy folder from a mistyped flag.
    EXPECT_EQ(run(a), app::kExitFolderInUse);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("this save folder is in use by another game"), std::string::npos) << err;
  }
  // This capture spans both seed runs and is thrown away below, as only their exit codes count.
  testing::internal::CaptureStderr();
  // Passes while the first folder is still locked, because the run plays in seeds/seed-1 and locks
  // that.
  EXPECT_EQ(run({"--headless", "--autoplay", "--minutes", "0.01", "--seeds", "1", "--report", (dir / "r.json").string(),
                 "--data-dir", (dir / "seeds").string()}),
            0)
      << "each seed folder has a lock of its own";
  fs::create_directories(dir / "seeds" / "seed-2");
  engine::FolderLock seed2;
  // Locking the folder of one seed is enough to refuse a run that plays that seed.
  ASSERT_EQ(seed2.acquire(dir / "seeds" / "seed-2", nullptr), engine::FolderLock::Result::Locked);
  EXPECT_EQ(run({"--headless", "--autoplay", "--minutes", "0.01", "--seeds", "2", "--report", (dir / "r.json").string(),
                 "--data-dir", (dir / "seeds").string()}),
            app::kExitFolderInUse);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(readBytes(data / "prefs.json"), saved);
  // Counting the entries catches temporary files or backups that a refused run might leave next to
  // the save.
  EXPECT_EQ(std::distance(fs::directory_iterator(data), fs::directory_iterator()), 2) << "nothing but the save and the lock";

  // Once the other game has gone, the folder plays again.
  other.release();
  EXPECT_EQ(run({"--headless", "--frames", "5", "--scene", scene, "--data-dir", data.string()}), 0);

  // An ordinary file stands where the folder should be. This must be reported as a bad value and
  // not as a folder in use.
  write("file", "not a folder");
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--headless", "--frames", "5", "--scene", scene, "--data-dir", (dir / "file").string()}), app::kExitUsage);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("it is not a folder"), std::string::npos) << err;
}

// A level the loader refuses leaves no airport to play on: that is a level problem, not a run.
TEST_F(AppRun, a_refused_level_is_not_played_and_exits_with_the_level_problem_code) {
  const fs::path resources = dir / "resources";
  // A copy of all resources in the scratch folder, so that the level can be replaced without
  // touching the source tree and everything else the game loads is intact.
  fs::copy(fs::path(AIRPORT_SOURCE_DIR) / "resources", resources, fs::copy_options::recursive);
  // Well-formed JSON whose component kind is not registered, so it is the level loader that
  // refuses it and not the JSON parser.
  write("resources/templates/Level1.json", R"({"objects": [{"name": "Level1", "components": [{"kind": "NoSuchKind"}]}]})");
  for (const auto& args : {std::vector<std::string>{"--headless", "--frames", "5"},
                           std::vector<std::string>{"--headless", "--autoplay", "--minutes", "0.01", "--report", (dir / "r.json").string()}}) {
    auto a = args;
    a.insert(a.end(), {"--resources", resources.string(), "--data-dir", (dir / "data").string()});
    testing::internal::CaptureStderr();
    EXPECT_EQ(run(a), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    // The message has to name the level as well as say that it was not played.
    EXPECT_NE(err.find("Level1"), std::string::npos) << err;
    EXPECT_NE(err.find("could not be played"), std::string::npos) << err;
  }
  // Only the autoplay run asks for this file, and it must stop before it writes a report.
  EXPECT_FALSE(fs::exists(dir / "r.json")) << "no report of a game that was not played";
}

// An empty --data-dir is a mistake, not the per-user folder; a windowed run without a display
// stops before it writes anything.
TEST_F(AppRun, an_empty_data_dir_and_a_missing_display_write_nothing) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(run({"--headless", "--frames", "5", "--data-dir", "", "--scene", scene}), app::kExitUsage);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--data-dir: expected a folder"), std::string::npos);

  const char* display = std::getenv("DISPLAY");
  // The value is copied because the pointer from getenv may no longer be valid once the variable
  // is removed. Later the pointer itself is only tested for null, to know whether there was a
  // value to restore.
  const std::string saved = display ? display : "";
  ::unsetenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const std::string savedWayland = wayland ? wayland : "";
  ::unsetenv("WAYLAND_DISPLAY");
  testing::internal::CaptureStderr();
  // No --headless here, so this run wants a window and has to find that neither display variable
  // is set.
  const int code = run({"--frames", "5", "--data-dir", (dir / "data").string()});
  const std::string err = testing::internal::GetCapturedStderr();
  // Restored before the skip and the checks, so that the later tests in this process find their
  // display whichever way this one ends.
  if (display) ::setenv("DISPLAY", saved.c_str(), 1);
  if (wayland) ::setenv("WAYLAND_DISPLAY", savedWayland.c_str(), 1);
  // With a video driver chosen by this variable, a missing display need not stop the window, so
  // the result says nothing.
  if (std::getenv("SDL_VIDEODRIVER")) GTEST_SKIP() << "SDL_VIDEODRIVER chooses a display of its own";
  EXPECT_EQ(code, app::kExitUsage) << err;
  EXPECT_NE(err.find("no display"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "data" / "prefs.json")) << "nothing was written";
}

// Level files are plain arguments: a flag between --check-level and them is a flag, not a file.
TEST_F(AppRun, check_level_takes_its_files_wherever_the_flags_stand) {
  const std::string level = std::string(AIRPORT_SOURCE_DIR) + "/resources/templates/Level1.json";
  // The same request in both orders. In the first, the folder after --data-dir stands where a
  // level file could, and must not be read as one.
  for (const auto& args : {std::vector<std::string>{"--check-level", "--data-dir", dir.string(), level},
                           std::vector<std::string>{"--check-level", level, "--data-dir", dir.string()}}) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(run(args), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // The count of 1 shows that neither the flag nor its folder was taken for a level.
    EXPECT_NE(out.find("1 level file(s) OK"), std::string::npos) << out;
  }
  testing::internal::CaptureStderr();
  // Both halves alone are mistakes: the flag without a file, and a file without the flag.
  EXPECT_EQ(run({"--check-level"}), app::kExitUsage);
  EXPECT_EQ(run({level}), app::kExitUsage);
  testing::internal::GetCapturedStderr();
}

// The log may quote a damaged file byte for byte; the dump still writes, as valid JSON.
TEST_F(AppRun, the_dump_replaces_bytes_that_are_not_utf8) {
  const fs::path data = dir / "data";
  fs::create_directories(data);
  // The byte 0xff never occurs in valid UTF-8, so this save is neither text nor JSON.
  write("data/prefs.json", "\xff");
  // The run still has to end with 0: a damaged save is logged and does not stop the game.
  ASSERT_EQ(run({"--headless", "--frames", "3", "--scene", scene, "--data-dir", data.string(), "--dump",
                 (dir / "d.json").string()}),
            0);
  const auto d = readJson(dir / "d.json");
  bool quoted = false;
  // These three bytes are the UTF-8 form of U+FFFD, the replacement character. Finding it shows
  // that the bad byte was quoted in the log and replaced on the way into the dump.
  for (const auto& line : d["log"]) quoted = quoted || line.get<std::string>().find("\xef\xbf\xbd") != std::string::npos;
  EXPECT_TRUE(quoted) << d["log"].dump();
}

}  // namespace

namespace {

// Runs without --scene, so it covers the game's own level and the values a new save starts with.
TEST_F(AppRun, the_game_starts_with_a_thousand_coins_on_level_one) {
  const fs::path data = dir / "data";
  ASSERT_EQ(run({"--headless", "--frames", "10", "--data-dir", data.string(), "--dump", (dir / "d.json").string()}), 0);
  auto d = readJson(dir / "d.json");
  EXPECT_EQ(d["prefs"]["Coin"], 1000);
  EXPECT_EQ(d["prefs"]["Level"], 1);
  EXPECT_EQ(d["haptic_pulses"], 1);
  // The dump shows the values the game holds, in one flat object; the file groups them by type.
  // Checking both proves that they were also saved.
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
      // JSON arrays compare in order, so this fixes the order of the components as well as the
      // set.
      EXPECT_EQ(e["components"], nlohmann::json({"PlayerMove", "PlayerStart", "CapsuleCollider", "Body"}));
    }
  }
  // The loop only compares objects it meets, so a missing player has to be caught here.
  EXPECT_TRUE(sawPlayer);
  // A second run on the same folder keeps the values.
  ASSERT_EQ(run({"--headless", "--frames", "10", "--data-dir", data.string(), "--dump", (dir / "d2.json").string()}), 0);
  // Catches a start that hands out the first coins again: the second run must find the save and
  // leave its values alone.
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
  // 0.05 minutes are 3 seconds; the tolerance allows for about three frames at 60 per second.
  EXPECT_NEAR(r["time"].get<double>(), 3.0, 0.05);
  EXPECT_TRUE(r["accounting"]["balanced"].get<bool>());
  // No flag asks for the chart: it is written beside the report under the same name with the
  // ending .svg.
  std::ifstream svg(dir / "report.svg");
  std::stringstream text;
  text << svg.rdbuf();
  EXPECT_NE(text.str().find("<svg"), std::string::npos);
  // Each row spoils or leaves out one thing that the request needs, as noted beside it. In the
  // last one the name of the state to save would lead out of the saves folder.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--autoplay", "--minutes", "1", "--report", report.string()},      // not headless
           {"--headless", "--autoplay", "--report", report.string()},           // no minutes
           {"--headless", "--autoplay", "--minutes", "1"},                      // no report
           {"--headless", "--autoplay", "--minutes", "nan", "--report", "r"},   // not a number of minutes
           {"--headless", "--frames", "1", "--save-after", "ori0", "--saves", "s"},  // saved states without the bot
           {"--headless", "--autoplay", "--minutes", "1", "--report", "r", "--save-after", "ori0"},  // nowhere to keep them
           {"--headless", "--autoplay", "--minutes", "1", "--report", "r", "--save-after", "../ori0", "--saves", "s"}})
    EXPECT_NE(run(args), 0);
}

// A range includes both ends, so 2-3 means two games. Each has a save in seed-N under the data
// folder and a report and chart named after the summary: runs.json gives runs-seed2.json and
// runs-seed2.svg.
TEST_F(AppRun, autoplay_with_seeds_plays_each_from_its_own_folder_and_sums_them_up) {
  const auto report = dir / "runs.json";
  const auto data = dir / "data";
  ASSERT_EQ(run({"--headless", "--autoplay", "--minutes", "0.05", "--seeds", "2-3", "--report", report.string(),
                 "--data-dir", data.string()}),
            0);
  for (const char* seed : {"2", "3"}) {
    EXPECT_TRUE(fs::exists(data / (std::string("seed-") + seed) / "prefs.json")) << seed;
    EXPECT_EQ(readJson(dir / (std::string("runs-seed") + seed + ".json"))["seed"], std::stoi(seed));
    EXPECT_TRUE(fs::exists(dir / (std::string("runs-seed") + seed + ".svg"))) << seed;
  }
  const auto summary = readJson(report);
  ASSERT_EQ(summary["runs"].size(), 2u);
  // The runs are listed in the order of their seeds, so the second entry belongs to seed 3.
  EXPECT_EQ(summary["runs"][1]["seed"], 3);
  EXPECT_TRUE(summary["runs"][1]["pacing"].contains("longest_gap"));
  // Besides the JSON there is a table in runs.md, with a row for each seed.
  std::ifstream table(dir / "runs.md");
  std::stringstream rows;
  rows << table.rdbuf();
  EXPECT_NE(rows.str().find("| seed 3 |"), std::string::npos) << rows.str();
  EXPECT_TRUE(fs::exists(dir / "runs.svg"));

  // Complete apart from the seeds and the data folder, so each row below fails for what it adds or
  // leaves out: a range that runs backwards, one of 500 seeds, an empty entry after a comma, a
  // word, no data folder, and a single dump for several games.
  const std::vector<std::string> base{"--headless", "--autoplay", "--minutes", "1", "--report", report.string()};
  for (const auto& extra : std::vector<std::vector<std::string>>{
           {"--seeds", "3-1", "--data-dir", data.string()},
           {"--seeds", "1-500", "--data-dir", data.string()},
           {"--seeds", "1,", "--data-dir", data.string()},
           {"--seeds", "one", "--data-dir", data.string()},
           {"--seeds", "1-5"},  // no folder to give each seed its own
           {"--seeds", "1-5", "--data-dir", data.string(), "--dump", (dir / "d.json").string()}}) {
    auto args = base;
    args.insert(args.end(), extra.begin(), extra.end());
    EXPECT_EQ(run(args), app::kExitUsage) << extra[1];
  }
  // Seeds belong to autoplay; a plain headless run refuses them.
  EXPECT_EQ(run({"--headless", "--frames", "1", "--seeds", "1-2", "--data-dir", data.string()}), app::kExitUsage);
}

}  // namespace

namespace {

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

// A session recorded with --record and replayed with --headless --input on a copy of the data
// folder as it was at the start ends in the same dump. The windowed case needs a display
// (scripts/test.sh starts Xvfb) and is skipped without one.
class RecordReplay : public AppRun {
 protected:
  // A data folder with a game already played a little, and a copy of it for the replay.
  void prepareData() {
    // A short run first, so that recording and replay start from an existing save and not from the
    // values of a new one.
    ASSERT_EQ(run({"--headless", "--frames", "20", "--data-dir", (dir / "data").string()}), 0);
    // Taken after the run has ended and before any recording, so both folders hold the same
    // starting state. The recording then changes only the first.
    fs::copy(dir / "data", dir / "copy", fs::copy_options::recursive);
  }
  // The session played in a window on the data folder, recorded to rec.json and dumped to
  // window.json; the window's output goes to out.txt.
  int recordInWindow(int frames, const fs::path& session) {
    // Starts the real executable as a process of its own, without --headless. The seed of 5 is
    // part of the agreement with the tests: a replay has to pass the same one.
    const std::string cmd = std::string(AIRPORT_EXE) + " --frames " + std::to_string(frames) + " --seed 5 --input " +
                            session.string() + " --record " + (dir / "rec.json").string() + " --data-dir " +
                            (dir / "data").string() + " --dump " + (dir / "window.json").string() + " > " +
                            (dir / "out.txt").string() + " 2>&1";
    // Gives 0 only when the command ran and ended well, which is all the callers check.
    return std::system(cmd.c_str());
  }
  glm::vec3 playerIn(const nlohmann::json& dump) {
    for (const auto& e : dump["scene"])
      if (e["name"] == "PlayerRoot") return {e["position"][0], e["position"][1], e["position"][2]};
    // Marks the test as failed without stopping it; the zero vector only gives the caller
    // something to go on with.
    ADD_FAILURE() << "no PlayerRoot in the dump";
    return glm::vec3(0.0f);
  }
  // The same end, save for what the window's renderer and sound device logged about the
  // machine it played on.
  void expectSameEnd(nlohmann::json recorded, nlohmann::json replayed) {
    // A window stamps its saves by the wall clock (for the earnings while away); a replay runs on
    // the recorded clock with game time, so its stamps may be a second or so apart.
    recorded["prefs"].erase("SavedAt");
    // Both dumps are taken by value, so removing entries here leaves the caller's copies whole.
    replayed["prefs"].erase("SavedAt");
    // The parts are compared one by one before the whole, so that a failure says which part
    // differs instead of printing two entire dumps.
    EXPECT_EQ(recorded["frames"], replayed["frames"]);
    EXPECT_EQ(recorded["time"], replayed["time"]);
    EXPECT_EQ(recorded["prefs"], replayed["prefs"]);
    EXPECT_EQ(recorded["scene"], replayed["scene"]);
    auto& log = recorded["log"];
    // Only the recorded log is filtered. Any line of these kinds in the replay's log would
    // therefore show up as a difference.
    log.erase(std::remove_if(log.begin(), log.end(),
                             [](const nlohmann::json& l) {
                               const auto text = l.get<std::string>();
                               return text.starts_with("renderer: ") || text.starts_with("audio: ");
                             }),
              log.end());
    EXPECT_EQ(recorded, replayed) << "the whole dump";
  }
};

TEST_F(RecordReplay, a_windowed_session_replayed_headless_ends_in_the_same_dump) {
  // Skipped before any work is done, since the recording needs a window.
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  prepareData();
  const fs::path session = write("session.json", kSession);
  ASSERT_EQ(recordInWindow(60, session), 0);

  std::string error;
  auto recording = engine::ScriptInput::load(dir / "rec.json", &error);
  ASSERT_TRUE(recording) << error;
  // Each of the 60 frames asked for must have a duration in the recording, up to the very last.
  EXPECT_EQ(recording->lastTimedFrame(), 60);
  int measured = 0;
  // Counts the frames from 2 to 60, 59 in all, whose duration is not exactly 1/60 s. If the
  // recording merely held the default step, the replay would agree without using it, so more than
  // half have to differ.
  for (int f = 2; f <= 60; ++f) measured += recording->duration(f) != 1.0f / 60.0f;
  EXPECT_GT(measured, 30) << "the frames last as long as the window took to draw them";

  // No --frames is needed: the timed frames of the recording tell how long to play. The seed
  // repeats the one from recordInWindow.
  ASSERT_EQ(run({"--headless", "--seed", "5", "--input", (dir / "rec.json").string(), "--data-dir",
                 (dir / "copy").string(), "--dump", (dir / "replay.json").string()}),
            0);
  const auto window = readJson(dir / "window.json");
  const auto replay = readJson(dir / "replay.json");
  // How far depends on how long the window's frames took; that it walked at all is what counts.
  EXPECT_GT(glm::length(playerIn(window)), 0.01f) << "the session walked";
  // The save starts with 1000 coins and the C key in the session adds 1000.
  EXPECT_EQ(window["prefs"]["Coin"], 2000) << "and took the coins";
  expectSameEnd(window, replay);
}

// The window counts time away by the wall clock: the recording keeps the clock the game read at
// its start, and the replay, which has no wall clock of its own, uses it, so a "Welcome back"
// collected in the window is collected in the replay too.
TEST_F(RecordReplay, a_session_that_collects_welcome_back_replays_to_the_same_wallet) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  prepareData();
  // Three hours away with wing 0's clerk and worker hired.
  auto store = readJson(dir / "data" / "prefs.json");
  // Whole seconds since the epoch, the form in which the save keeps its time stamp, there as a
  // string.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
  // Three hours are 3 * 3600 = 10800 seconds, taken off the current time to make the save look
  // that old.
  store["strings"]["SavedAt"] = std::to_string(now.count() - 3 * 3600);
  store["ints"]["checker0"] = 1;
  store["ints"]["carrier0"] = 1;
  write("data/prefs.json", store.dump());
  // The copy from prepareData is older than these edits. Without a new one the replay would start
  // with no time away and nothing to collect.
  fs::remove_all(dir / "copy");
  fs::copy(dir / "data", dir / "copy", fs::copy_options::recursive);
  // A tap on Collect (the panel's button, in the default 540x960 window).
  const fs::path session = write("session.json", R"([{"frame": 10, "type": "press", "x": 270, "y": 430},
                                                     {"frame": 12, "type": "release", "x": 270, "y": 430}])");
  // 40 frames leave room for the tap, which is released at frame 12, to take effect.
  ASSERT_EQ(recordInWindow(40, session), 0);
  std::string error;
  auto recording = engine::ScriptInput::load(dir / "rec.json", &error);
  ASSERT_TRUE(recording) << error;
  // Asserted, because the next check reads the value, which a recording may lack.
  ASSERT_TRUE(recording->wallClock()) << "the recording keeps the wall clock";
  // The game reads its clock a little after the test did; a minute allows for a slow start of the
  // window.
  EXPECT_NEAR(static_cast<double>(*recording->wallClock()), static_cast<double>(now.count()), 60.0);

  ASSERT_EQ(run({"--headless", "--seed", "5", "--input", (dir / "rec.json").string(), "--data-dir",
                 (dir / "copy").string(), "--dump", (dir / "replay.json").string()}),
            0);
  const auto window = readJson(dir / "window.json");
  // Without this check, two runs that both missed the button would still match each other.
  EXPECT_GT(window["prefs"]["Coin"].get<int>(), store["ints"]["Coin"].get<int>()) << "the window collected the offer";
  // Nothing is left waiting to be collected.
  EXPECT_EQ(window["prefs"]["AwayCoins"], 0);
  expectSameEnd(window, readJson(dir / "replay.json"));
}

// Needs no display, so it covers the recording of frame durations on machines where the windowed
// tests are skipped.
TEST_F(RecordReplay, a_headless_recording_replays_its_own_frame_durations) {
  prepareData();
  // The session's pixel positions are meant for a window of 540x960, hence the --screen below.
  const fs::path session = write("session.json", kSession);
  // 45 frames per second here; the replay's own default is 60, so only the recorded durations
  // can make it end alike.
  ASSERT_EQ(run({"--headless", "--frames", "90", "--fps", "45", "--screen", "540x960", "--input",
                 session.string(), "--record", (dir / "rec.json").string(), "--data-dir",
                 (dir / "data").string(), "--dump", (dir / "first.json").string()}),
            0);
  // Neither --fps nor --frames is repeated, so both the pace and the length have to come from the
  // recording.
  ASSERT_EQ(run({"--headless", "--input", (dir / "rec.json").string(), "--data-dir", (dir / "copy").string(),
                 "--dump", (dir / "replay.json").string()}),
            0);
  const auto first = readJson(dir / "first.json");
  // 90 frames at 45 per second make 2 s; at the default rate they would make only 1.5 s.
  EXPECT_NEAR(first["time"].get<double>(), 90.0 / 45.0, 1e-4);
  expectSameEnd(first, readJson(dir / "replay.json"));
}

TEST_F(RecordReplay, a_recording_that_cannot_be_written_fails_before_the_session) {
  testing::internal::CaptureStderr();
  // The folders above the file do not exist, so it cannot be created there.
  const fs::path bad = dir / "no" / "such" / "folder" / "rec.json";
  EXPECT_EQ(run({"--headless", "--frames", "5", "--record", bad.string(), "--data-dir", (dir / "data").string(),
                 "--dump", (dir / "dump.json").string()}),
            2);
  const std::string err = testing::internal::GetCapturedStderr();
  // The message names the flag and the full path, so the user can see which output was meant.
  EXPECT_NE(err.find("--record: cannot write " + bad.string()), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(dir / "dump.json")) << "no session ran";
  // The save folder is checked too: the recording has to be opened before the game first saves.
  EXPECT_FALSE(fs::exists(dir / "data" / "prefs.json")) << "nothing was written before the check";

  // A script without durations is no recording: a headless run then needs --frames.
  const fs::path script = write("script.json", R"([{"frame": 2, "type": "key", "key": "C"}])");
  testing::internal::CaptureStderr();
  // A script says when input comes but not how long the game lasts, so without --frames there is
  // no end to play to.
  EXPECT_EQ(run({"--headless", "--input", script.string(), "--data-dir", (dir / "data").string()}), 2);
  const std::string err2 = testing::internal::GetCapturedStderr();
  EXPECT_NE(err2.find("--headless needs --frames N"), std::string::npos) << err2;
}

}  // namespace

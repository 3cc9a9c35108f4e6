#include "app/app.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <charconv>
#include <algorithm>
#include <cctype>
#include <climits>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>

#include "app/autoplay.h"
#include "app/balance_report.h"
#include "app/modules.h"
#include "app/output_paths.h"
#include "audio/synth.h"
#include "platform/audio_mixer.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "host/desktop.h"
#include "render/models.h"

namespace app {

namespace fs = std::filesystem;

namespace {

// Collects every object of the scene, depth first, as {path, name, active, position, ...}.
void dumpObject(const engine::GameObject& o, nlohmann::json& out) {
  const glm::vec3 p = o.position();
  nlohmann::json kinds = nlohmann::json::array();
  for (const auto& c : o.components())
    if (const auto* kind = o.world().registry().kindOf(*c)) kinds.push_back(kind->name);
  nlohmann::json e = {{"path", o.path()},
                      {"name", o.name()},
                      {"active", o.activeSelf()},
                      {"position", {p.x, p.y, p.z}},
                      {"components", std::move(kinds)}};
  if (auto* r = o.getComponent<engine::UiRect>()) e["size"] = {r->size.x, r->size.y};
  if (auto* t = o.getComponent<engine::Text>()) e["text"] = t->text;
  out.push_back(std::move(e));
  for (std::size_t i = 0; i < o.childCount(); ++i) dumpObject(*o.child(i), out);
}

// A whole number in [min, max], written in full: nothing before or after, no wrapping or clamping.
std::optional<long long> wholeNumber(std::string_view text, long long min, long long max) {
  long long v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return std::nullopt;
  return v;
}

// A finite decimal number in full (nothing before or after) within [min, max], or (min, max]
// when the minimum is not included. NaN and infinities are refused.
std::optional<double> decimalNumber(const std::string& text, double min, double max, bool minIncluded) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front()))) return std::nullopt;
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  if (v > max || v < min || (!minIncluded && v == min)) return std::nullopt;
  return v;
}

// Seeds as "1-5", "1,3,7" or both ("1-3,9"): at most 100, in the order given.
std::optional<std::vector<unsigned>> seedList(std::string_view text) {
  std::vector<unsigned> out;
  while (!text.empty()) {
    const auto comma = text.find(',');
    const std::string_view part = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    const auto dash = part.find('-');
    auto a = wholeNumber(part.substr(0, dash), 0, UINT_MAX);
    auto b = dash == std::string_view::npos ? a : wholeNumber(part.substr(dash + 1), 0, UINT_MAX);
    if (!a || !b || *b < *a || *b - *a >= 100 || (comma != std::string_view::npos && text.empty())) return std::nullopt;
    for (long long s = *a; s <= *b; ++s) out.push_back(static_cast<unsigned>(s));
    if (out.size() > 100) return std::nullopt;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

}  // namespace

std::optional<Options> parseOptions(int argc, char** argv, int& exitCode) {
  Options o;
  CLI::App cli{"airport: an idle-arcade airport game"};
  std::string screen, frames, seeds, fps, physicsStep, minutes, dataDir;
  cli.add_flag("--headless", o.headless, "Run without a window (needs --frames)");
  cli.add_option("--frames", frames, "Frames to run, then exit");
  cli.add_option("--fps", fps, "Frames per second of a headless run, or of a window replaying --input (above 0, at most 1000)");
  cli.add_option("--physics-step", physicsStep, "Seconds per physics step (0.001 to 1)");
  cli.add_option("--screen", screen, "Screen size in pixels, WIDTHxHEIGHT (default 1080x1920)");
  cli.add_option("--data-dir", dataDir, "Folder for saved data (default $XDG_DATA_HOME/airport)");
  cli.add_option("--seed", o.seed, "Seed of the random numbers");
  cli.add_option("--input", o.input, "JSON script of timed input events")->check(CLI::ExistingFile);
  cli.add_option("--dump", o.dump, "Write the end state as JSON to this file");
  cli.add_option("--record", o.record, "Write every input event and frame duration to this file at exit");
  cli.add_option("--scene", o.scene, "Scene file to play instead of the game")->check(CLI::ExistingFile);
  cli.add_option("--resources", o.resources, "Resources folder (scenes, templates, fonts) to play from")
      ->check(CLI::ExistingDirectory);
  cli.add_option("--screenshot", o.screenshot, "Save the last frame as PNG and exit (with --frames)");
  cli.add_option("--audio-out", o.audioOut,
                 "Write the game's mix to this WAV file (16-bit stereo, 48 kHz), in step with game time; "
                 "the speakers stay silent");
  cli.add_flag("--fullscreen", o.fullscreen, "Open the window full screen");
  cli.add_flag("--mute", o.mute, "No sound this run (the Sound and Music settings stay as saved)");
  cli.add_flag("--overview", o.overview, "Show the whole airport from above (the level's OverviewCamera)");
  cli.add_option("--quality", o.quality,
                 "How the window draws: auto (by measured frame time), low (the world at 3/4 resolution or less, "
                 "by frame time), "
                 "medium (full resolution) or high (4x multisampling)")
      ->check(CLI::IsMember({"auto", "low", "medium", "high"}));
  cli.add_flag("--autoplay", o.autoplay, "Let the bot play (with --headless and --minutes)");
  cli.add_flag("--stay", o.stay, "With --autoplay: stay on the airport the game starts on (the bot never presses GO)");
  cli.add_option("--minutes", minutes, "Minutes of game time the bot plays (above 0, at most 100000)");
  cli.add_option("--report", o.report, "Where the bot writes its report (JSON; an SVG chart goes beside it)");
  cli.add_option("--seeds", seeds,
                 "With --autoplay: play once per seed (1-5, or 1,3,7), each from DIR/seed-N of --data-dir DIR, "
                 "and write a summary table and one chart of all runs");
  // The files are the run's plain arguments, so flags may stand before, between or after them
  // (an option taking a list would take the flag after it for a file).
  bool checkLevel = false;
  cli.add_option("--save-after", o.saveAfter,
                 "With --autoplay: zone save keys (ori2,ori4), or airportN for the start of level N's airport; once each is "
                 "unlocked (or begun) the game saves and copies the data folder to --saves DIR/KEY")
      ->delimiter(',');
  cli.add_option("--saves", o.saves, "Folder for the saved states of --save-after");
  cli.add_flag("--check-level", checkLevel, "Validate the level files given and report every problem");
  cli.add_option("files", o.checkLevel, "Level files for --check-level");
  try {
    cli.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    exitCode = cli.exit(e) == 0 ? 0 : kExitUsage;  // 0 for --help
    return std::nullopt;
  }
  auto refuse = [&](const std::string& message) -> std::optional<Options> {
    std::cerr << "airport: " << message << "\n";
    exitCode = kExitUsage;
    return std::nullopt;
  };
  if (checkLevel && o.checkLevel.empty()) return refuse("--check-level needs one or more level files");
  if (!checkLevel && !o.checkLevel.empty())
    return refuse("unexpected argument \"" + o.checkLevel.front().string() + "\" (level files go with --check-level)");
  // Frames are counted as input scripts count them, up to 2^31 - 1.
  if (!frames.empty()) {
    auto n = wholeNumber(frames, 0, INT_MAX);
    if (!n) return refuse("--frames: expected a whole number from 0 to " + std::to_string(INT_MAX) + ", got \"" + frames + "\"");
    o.frames = *n;
  }
  // Each number in full and within its range, quoted back as given when it is not.
  struct Decimal {
    const char* flag;
    const std::string& text;
    double min, max;
    bool minIncluded;
    const char* range;
  };
  for (const Decimal& d : {Decimal{"--fps", fps, 0.0, kMaxFps, false, "above 0 and at most 1000"},
                           Decimal{"--physics-step", physicsStep, 0.001, 1.0, true, "from 0.001 to 1"},
                           Decimal{"--minutes", minutes, 0.0, 100000.0, false, "above 0 and at most 100000"}}) {
    if (cli.count(d.flag) == 0) continue;
    auto v = decimalNumber(d.text, d.min, d.max, d.minIncluded);
    if (!v) return refuse(std::string(d.flag) + ": expected a number " + d.range + ", got \"" + d.text + "\"");
    if (d.flag == std::string_view("--fps")) o.fps = static_cast<float>(*v);
    else if (d.flag == std::string_view("--physics-step")) o.physicsStep = static_cast<float>(*v);
    else o.minutes = *v;
  }
  if (cli.count("--data-dir") > 0 && dataDir.empty())
    return refuse("--data-dir: expected a folder, got an empty path (leave the flag out for the per-user folder)");
  o.dataDir = dataDir;
  if (!screen.empty()) {
    const auto x = screen.find_first_of("xX");
    auto w = x == std::string::npos ? std::nullopt : wholeNumber(std::string_view(screen).substr(0, x), 1, 16384);
    auto h = x == std::string::npos ? std::nullopt : wholeNumber(std::string_view(screen).substr(x + 1), 1, 16384);
    if (!w || !h) return refuse("--screen: expected WIDTHxHEIGHT in pixels, each 1 to 16384 (like 1080x1920), got \"" + screen + "\"");
    o.screen = {static_cast<int>(*w), static_cast<int>(*h)};
    o.screenGiven = true;
  }
  if (o.stay && !o.autoplay) return refuse("--stay goes with --autoplay");
  if (o.autoplay && (!o.headless || !(o.minutes > 0.0) || o.report.empty())) {
    std::cerr << "airport: --autoplay needs --headless, --minutes M and --report FILE\n";
    exitCode = kExitUsage;
    return std::nullopt;
  }
  if (cli.count("--seeds") > 0) {
    auto list = seedList(seeds);
    if (!list) return refuse("--seeds: expected seeds like 1-5 or 1,3,7 (at most 100, each 0 to " + std::to_string(UINT_MAX) + "), got \"" + seeds + "\"");
    if (!o.autoplay) return refuse("--seeds needs --autoplay");
    if (o.dataDir.empty()) return refuse("--seeds needs --data-dir DIR: each seed plays from its own folder DIR/seed-N");
    if (!o.dump.empty() || !o.record.empty() || !o.input.empty() || !o.audioOut.empty())
      return refuse("--seeds cannot be combined with --dump, --record, --input or --audio-out");
    o.seeds = std::move(*list);
  }
  if (!o.saveAfter.empty() || !o.saves.empty()) {
    if (!o.autoplay || !o.seeds.empty()) return refuse("--save-after and --saves go with --autoplay (one seed)");
    if (o.saveAfter.empty() || o.saves.empty()) return refuse("--save-after KEYS and --saves DIR go together");
    for (const auto& key : o.saveAfter) {
      // Each key names a folder under --saves: a zone key is letters and digits.
      const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isalnum(c); });
      if (!plain) return refuse("--save-after: expected zone save keys of letters and digits (like ori2), got \"" + key + "\"");
      // Each state replaces its folder whole: never the save being played, nor a folder in it.
      const fs::path to = o.saves / key;
      const fs::path data = o.dataDir.empty() ? engine::defaultDataDir() : o.dataDir;
      if (pathInside(to, data) || pathInside(data, to))
        return refuse("--saves: " + to.string() + " would replace the data folder " + data.string() + " or a folder in it");
    }
  }
  if (o.autoplay && o.frames <= 0) {
    const double n = std::ceil(o.minutes * 60.0 * o.fps);
    if (n > INT_MAX) return refuse("--minutes " + std::to_string(o.minutes) + " at --fps " + std::to_string(o.fps) +
                                   " is more than " + std::to_string(INT_MAX) + " frames");
    o.frames = static_cast<long long>(n);
  }
  if (o.headless && o.frames <= 0 && o.checkLevel.empty() && o.input.empty()) {
    std::cerr << "airport: --headless needs --frames N (N > 0), or an --input recording\n";
    exitCode = kExitUsage;
    return std::nullopt;
  }
  if (!o.screenshot.empty() && o.frames <= 0) {
    std::cerr << "airport: --screenshot needs --frames N (N > 0)\n";
    exitCode = kExitUsage;
    return std::nullopt;
  }
  // Where a run will write files at its end must take them before the run starts, so that a
  // typo never costs the run, and must never be the save it plays on.
  if (!o.audioOut.empty() && o.mute) return refuse("--audio-out writes the sound, --mute has none: use one of them");
  std::vector<OutputPath> outputs = {{"--dump", o.dump}, {"--record", o.record}, {"--screenshot", o.screenshot},
                                     {"--report", o.report}, {"--audio-out", o.audioOut}};
  if (!o.report.empty()) {
    outputs.push_back({"--report's chart", fs::path(o.report).replace_extension(".svg")});
    if (!o.seeds.empty()) outputs.push_back({"--report's table", o.report.parent_path() / (o.report.stem().string() + ".md")});
  }
  if (auto problem = outputPathsProblem(outputs, o.dataDir.empty() ? engine::defaultDataDir() : o.dataDir,
                                        {{"--input", o.input}, {"--scene", o.scene}});
      !problem.empty())
    return refuse(problem);
  exitCode = 0;
  return o;
}

GameConfig gameConfig(const Options& options, engine::InputSource* input) {
  GameConfig g;
  g.headless = options.headless;
  g.scene = options.scene;
  g.dataDir = options.dataDir;
  g.resourceDir = options.resources;
  g.seed = options.seed;
  g.input = input;
  g.fps = options.fps;
  g.physicsStep = options.physicsStep;
  g.screen = options.screen;
  // Only a window counts time away: headless runs (tests, the bot) stay the same whenever they
  // run. A recording replays on the wall clock its game read, so it counts the same time away.
  g.systemWallClock = !options.headless;
  if (const auto* script = dynamic_cast<const engine::ScriptInput*>(input); script && script->wallClock())
    g.wallClockStart = script->wallClock();
  return g;
}

nlohmann::json dumpWorld(engine::World& world) {
  nlohmann::json prefs = nlohmann::json::object();
  for (const auto& [key, value] : world.prefs().entries()) {
    std::visit([&, k = key](const auto& v) { prefs[k] = v; }, value);
  }
  nlohmann::json scene = nlohmann::json::array();
  for (std::size_t i = 0; i < world.rootCount(); ++i) dumpObject(*world.root(i), scene);
  nlohmann::json sounds = nlohmann::json::array();
  for (const auto& p : world.audio().history())
    sounds.push_back({{"name", p.name}, {"frame", p.frame}, {"gain", p.gain}, {"pitch", p.pitch}});
  return {{"prefs", prefs},
          {"frames", world.frameCount()},
          {"time", world.time()},
          {"haptic_pulses", world.haptics().pulseCount()},
          {"log", world.log().lines()},
          {"resources", world.resources().dir().string()},
          {"sounds", std::move(sounds)},
          {"sounds_played", world.audio().playCount()},
          {"scene", scene}};
}

std::string dumpText(engine::World& world) {
  return dumpWorld(world).dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

namespace {

// The run's data folder made and locked before anything is read from it or written to it: one
// game per save folder, or a second one would write its stale progress over the first's. The
// lock lives as long as `lock`, which must outlive the run's world. 0, or the exit code of a run
// that must not start.
int claimDataFolder(const Options& options, engine::FolderLock& lock) {
  const fs::path folder = options.dataDir.empty() ? engine::defaultDataDir() : options.dataDir;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (!fs::is_directory(folder, ec)) {
    std::cerr << "airport: cannot use the data folder " << folder.string() << ": "
              << (fs::exists(folder) ? "it is not a folder" : "it cannot be made (" + ec.message() + ")") << "\n";
    return kExitUsage;
  }
  std::string error;
  switch (lock.acquire(folder, &error)) {
    case engine::FolderLock::Result::Locked: return 0;
    case engine::FolderLock::Result::InUse:
      std::cerr << "airport: this save folder is in use by another game: " << folder.string()
                << " (close that game first, or give another --data-dir)\n";
      return kExitFolderInUse;
    case engine::FolderLock::Result::Failed:
      // A folder the game cannot even make a lock file in is one no game can save into either:
      // the run goes on, and its final save says what failed.
      std::cerr << "airport: playing without the save folder's lock: " << error << "\n";
      return 0;
  }
  return 0;
}

std::unique_ptr<engine::World> start(const Options& options, engine::InputSource* input) {
  std::string error;
  auto world = startGame(gameConfig(options, input), error);
  if (!world) std::cerr << "airport: " << error << "\n";
  else world->audio().setMuted(options.mute);
  return world;
}

bool loadScript(const Options& options, std::optional<engine::ScriptInput>& script) {
  if (options.input.empty()) return true;
  std::string error;
  script = engine::ScriptInput::load(options.input, &error);
  if (!script) std::cerr << "airport: " << error << "\n";
  return script.has_value();
}

// The session's recording, when --record asks for one. The file is written once at the start
// (an empty list), so a path that cannot be written fails before the session, not after it.
struct Recording {
  engine::InputRecorder recorder;
  std::filesystem::path path;

  bool begin(const Options& options, engine::World& world) {
    path = options.record;
    if (path.empty()) return true;
    world.setRecorder(&recorder);
    return write();
  }
  bool write() const {
    if (path.empty()) return true;
    std::string error;
    if (engine::atomicWriteFile(path, recorder.text(), &error)) return true;
    std::cerr << "airport: cannot write the recording " << path.string() << ": " << error << "\n";
    return false;
  }
};

// --audio-out: the game's own mix, made before the first frame and rendered in step with game
// time into the file, so a run (a bot's, a replay) has the same soundtrack every time.
struct SoundFile {
  std::shared_ptr<engine::WavWriter> writer;
  std::filesystem::path path;
  engine::MixerDevice* mixer = nullptr;  // the world's audio service owns it

  bool begin(const Options& options, engine::World& world) {
    path = options.audioOut;
    if (path.empty()) return true;
    std::string error;
    audio::ClipMaker maker;
    maker.step(1e12);
    if (!maker.error().empty()) {
      std::cerr << "airport: --audio-out: " << maker.error() << "\n";
      return false;
    }
    writer = std::make_shared<engine::WavWriter>();
    if (!writer->open(path, engine::Mixer::kRate, &error)) {
      std::cerr << "airport: --audio-out: " << error << "\n";
      return false;
    }
    auto device = std::make_unique<engine::MixerDevice>(maker.take());
    device->renderInGameTime([w = writer](const float* lr, int frames) { w->write(lr, frames); });
    mixer = device.get();
    world.audio().setDevice(std::move(device));
    world.log().write("audio: the game's mix goes to " + path.string());
    return true;
  }
  bool end(engine::World& world) {
    if (!writer) return true;
    // The last frame's sound, which the next frame's start would have rendered.
    if (&world.audio().device() == mixer) {
      mixer->beginFrame(world.time() + world.deltaTime(), 0.0f);
      const auto& limiter = mixer->mixer().limiter();
      char line[160];
      std::snprintf(line, sizeof line, "audio: %.1f s of sound; the limiter held it down %.2f%% of the time (at most %.1f dB)",
                    static_cast<double>(writer->frames()) / engine::Mixer::kRate, 100.0 * limiter.limitedShare(),
                    std::max(0.0, -20.0 * std::log10(std::max(limiter.lowestGain(), 1e-6f))));
      world.log().write(line);
    }
    std::string error;
    if (writer->close(&error)) return true;
    std::cerr << "airport: cannot write the sound " << path.string() << ": " << error << "\n";
    return false;
  }
};

// Quitting: save what is in flight and flush the store, then write the dump and the recording
// if they were asked for. A run whose progress did not reach the disk says so and ends with
// kExitNotSaved, whatever else happened.
int finish(const Options& options, engine::World& world, const Recording& recording, int code, SoundFile* sound = nullptr) {
  if (sound && !sound->end(world)) code = 1;
  world.suspend();
  // A level that could not be played (a later level refused) leaves no airport: not a normal end.
  if (auto problem = levelProblem(world); !problem.empty()) {
    std::cerr << "airport: " << problem << "\n";
    if (code == 0) code = 1;
  }
  // suspend() flushed already; a store still dirty failed, and this is its last try.
  const bool saved = world.prefs().flush();
  if (!saved) std::cerr << "airport: the progress of this run was NOT saved: " << world.prefs().lastError() << "\n";
  if (!options.dump.empty()) {
    std::string error;
    if (!engine::atomicWriteFile(options.dump, dumpText(world), &error)) {
      std::cerr << "airport: cannot write the dump " << options.dump << ": " << error << "\n";
      code = 1;
    }
  }
  if (!recording.write()) code = 1;
  return saved ? code : kExitNotSaved;
}

// SIGTERM, SIGINT and SIGHUP (the terminal closed) end a headless run the way closing the window
// ends a windowed one: the frame in progress completes, then the run finishes and saves as
// usual. A second signal ends the process at once (saves are written so that even that loses at
// most the last change).
class StopSignals {
 public:
  StopSignals() {
    caught_ = 0;
    struct sigaction sa {};
    sa.sa_handler = [](int sig) { caught_ = sig; };
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &sa, &old_[i]);
  }
  ~StopSignals() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) sigaction(kSignals[i], &old_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  bool stopped() const { return caught_ != 0; }
  // 128 + the signal, as a shell reports a process ended by it; `code` when none came.
  int exitCode(int code) const { return caught_ ? 128 + caught_ : code; }

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
  static inline volatile std::sig_atomic_t caught_ = 0;
  struct sigaction old_[std::size(kSignals)] {};
};

}  // namespace

int runHeadless(const Options& options) {
  std::optional<engine::ScriptInput> script;
  if (!loadScript(options, script)) return kExitUsage;
  // A recording runs the frames it recorded, each as long as it lasted.
  const long long frames = options.frames > 0 ? options.frames : script->lastTimedFrame();
  if (frames <= 0) {
    std::cerr << "airport: --headless needs --frames N: " << options.input.string()
              << " is no recording (it gives no frame durations)\n";
    return kExitUsage;
  }
  engine::FolderLock lock;
  if (const int code = claimDataFolder(options, lock); code != 0) return code;
  auto world = start(options, script ? &*script : nullptr);
  if (!world) return 1;
  if (options.overview && !showOverview(*world)) return kExitUsage;
  Recording recording;
  if (!recording.begin(options, *world)) return kExitUsage;
  SoundFile sound;
  if (!sound.begin(options, *world)) return kExitUsage;
  StopSignals signals;
  for (long long frame = 1; frame <= frames && !signals.stopped(); ++frame) {
    const auto recorded = script ? script->duration(static_cast<int>(frame)) : std::nullopt;
    if (recorded) world->step(*recorded);
    else world->step();
  }
  return finish(options, *world, recording, signals.exitCode(0), &sound);
}

namespace {

// The report path's stem + suffix: /runs/report.json -> /runs/report-seed3.json.
std::filesystem::path besideReport(const std::filesystem::path& report, const std::string& suffix) {
  return report.parent_path() / (report.stem().string() + suffix);
}

int runSeeds(const Options& options) {
  std::vector<BalanceRun> runs;
  nlohmann::json summary = nlohmann::json::array();
  int code = 0;
  for (unsigned seed : options.seeds) {
    Options one = options;
    one.seeds.clear();
    one.seed = seed;
    one.dataDir = options.dataDir / ("seed-" + std::to_string(seed));
    one.report = besideReport(options.report, "-seed" + std::to_string(seed) + ".json");
    const int c = runAutoplay(one);
    resetGameStatics();
    if (c == 0 || c == 3) {
      std::ifstream in(one.report);
      auto report = nlohmann::json::parse(in, nullptr, false);
      summary.push_back({{"seed", seed}, {"report", one.report.string()}, {"pacing", report.value("pacing", nlohmann::json())}});
      runs.push_back({"seed " + std::to_string(seed), std::move(report)});
    }
    if (code == 0) code = c;
    if (c != 0 && c != 3) break;  // stopped, or a file could not be written: the rest would fare no better
  }
  std::string error;
  if (!engine::atomicWriteFile(options.report, nlohmann::json{{"runs", summary}}.dump(1) + "\n", &error) ||
      !engine::atomicWriteFile(besideReport(options.report, ".md"), pacingTable(runs) + "\n" + airportTable(runs), &error) ||
      !engine::atomicWriteFile(besideReport(options.report, ".svg"), balanceChart(runs), &error)) {
    std::cerr << "airport: cannot write the summary: " << error << "\n";
    return code == 0 ? 1 : code;
  }
  std::cout << pacingTable(runs) << "\n" << airportTable(runs);
  return code;
}

}  // namespace

namespace {

// The store as it stands, copied to --saves DIR/KEY; the run goes on as before.
bool saveState(const Options& options, engine::World& world, const std::string& key) {
  world.suspend();
  if (!world.prefs().flush()) {
    std::cerr << "airport: --save-after " << key << ": the store was not saved: " << world.prefs().lastError() << "\n";
    return false;
  }
  const auto to = options.saves / key;
  std::error_code ec;
  std::filesystem::remove_all(to, ec);
  std::filesystem::create_directories(to, ec);
  if (!ec) std::filesystem::copy_file(world.prefs().path(), to / engine::PrefsStore::kFileName, ec);
  if (ec) {
    std::cerr << "airport: --save-after " << key << ": cannot copy the saved state to " << to.string() << ": " << ec.message() << "\n";
    return false;
  }
  return true;
}

}  // namespace

int runAutoplay(const Options& options) {
  if (!options.seeds.empty()) return runSeeds(options);
  engine::FolderLock lock;
  if (const int code = claimDataFolder(options, lock); code != 0) return code;
  Autoplay bot;
  if (options.stay) bot.goesOn = false;
  auto world = start(options, &bot);
  if (!world) return 1;
  bot.attach(*world);
  Recording recording;
  if (!recording.begin(options, *world)) return kExitUsage;
  std::vector<std::string> unlocked;
  if (!options.saveAfter.empty()) bot.onUnlock = [&](const std::string& zone) { unlocked.push_back(zone); };
  SoundFile sound;
  if (!sound.begin(options, *world)) return kExitUsage;
  StopSignals signals;
  for (long long i = 0; i < options.frames && !signals.stopped(); ++i) {
    world->step();
    for (const auto& zone : unlocked)
      if (std::ranges::find(options.saveAfter, zone) != options.saveAfter.end() && !saveState(options, *world, zone))
        return finish(options, *world, recording, 1, &sound);
    unlocked.clear();
  }
  bot.finish();
  const auto report = bot.report();
  std::string error;
  auto svg = options.report;
  svg.replace_extension(".svg");
  if (!engine::atomicWriteFile(options.report, report.dump(1) + "\n", &error) ||
      !engine::atomicWriteFile(svg, bot.chart(), &error)) {
    std::cerr << "airport: cannot write the report: " << error << "\n";
    return finish(options, *world, recording, 1, &sound);
  }
  if (!bot.balanced()) std::cerr << "airport: " << report["error"].get<std::string>() << "\n";
  return finish(options, *world, recording, signals.exitCode(bot.balanced() ? 0 : 3), &sound);
}

namespace {

// The first object called `name` in hierarchy order, or null.
engine::GameObject* findNamed(const engine::GameObject& o, std::string_view name) {
  if (o.name() == name) return const_cast<engine::GameObject*>(&o);
  for (std::size_t i = 0; i < o.childCount(); ++i) {
    if (engine::GameObject* found = findNamed(*o.child(i), name)) return found;
  }
  return nullptr;
}

}  // namespace

// The game plays on as usual under the overview.
bool showOverview(engine::World& world) {
  for (std::size_t i = 0; i < world.rootCount(); ++i) {
    if (engine::GameObject* camera = findNamed(*world.root(i), "OverviewCamera")) {
      camera->setActive(true);
      return true;
    }
  }
  std::cerr << "airport: --overview: the level has no OverviewCamera\n";
  return false;
}

int runWindowed(const Options& options) {
  // Before the window's library starts: it then leaves these signals to us.
  StopSignals signals;
  std::optional<engine::ScriptInput> script;
  if (!loadScript(options, script)) return kExitUsage;
  if (auto problem = host::displayProblem(); !problem.empty()) {
    std::cerr << "airport: " << problem << "\n";
    return kExitUsage;
  }
  engine::FolderLock lock;
  if (const int code = claimDataFolder(options, lock); code != 0) return code;
  auto world = start(options, nullptr);
  if (!world) return 1;
  if (options.overview && !showOverview(*world)) return kExitUsage;
  Recording recording;
  if (!recording.begin(options, *world)) return kExitUsage;
  SoundFile sound;
  if (!sound.begin(options, *world)) return kExitUsage;
  host::WindowOptions window;
  window.recorded = script ? &*script : nullptr;  // the window owns the input source
  // A replayed script steps fixed frames, so it plays as it does headless; a recorded session
  // keeps its measured frame times instead, and its recording replays them.
  if (script && options.record.empty()) window.fixedFrame = 1.0f / options.fps;
  if (options.screenGiven) window.size = options.screen;
  window.fullscreen = options.fullscreen;
  window.sound = !options.mute && options.audioOut.empty();
  window.quality = options.quality == "low"      ? render::Quality::Low
                   : options.quality == "medium" ? render::Quality::Medium
                   : options.quality == "high"   ? render::Quality::High
                                                 : render::Quality::Auto;
  window.frames = options.frames;
  window.screenshot = options.screenshot;
  window.stopped = [&signals] { return signals.stopped(); };
  const int code = host::runWindow(*world, window);
  return finish(options, *world, recording, signals.exitCode(code), &sound);
}

int checkLevels(const std::vector<std::filesystem::path>& files, const std::filesystem::path& resources) {
  engine::WorldConfig config;
  config.resourceDir = resources;
  engine::World world(config);
  registerGameKinds(world.registry());
  int problems = 0;
  for (const auto& f : files) {
    // Model files (resources/models) are part lists for the renderer, checked by its reader.
    if (f.parent_path().filename() == "models") {
      std::string error;
      const auto text = engine::readFileLimited(f, 1 << 20, &error);
      if (!text || !render::parseModel(*text, "models/" + f.filename().string(), &error)) {
        std::cout << error << "\n";
        ++problems;
      }
      continue;
    }
    const auto issues = world.resources().check(f);
    // Problems inside templates that the file places were logged while loading them.
    for (const auto& line : world.log().lines()) std::cout << line << "\n";
    world.log().clear();
    for (const auto& issue : issues) std::cout << issue.format() << "\n";
    problems += static_cast<int>(issues.size());
  }
  if (problems == 0) {
    std::cout << "airport: " << files.size() << " level file(s) OK\n";
    return 0;
  }
  std::cout << "airport: " << problems << " problem(s)\n";
  return 1;
}

int run(int argc, char** argv) {
  // A closed pipe (stdout piped into a program that quit) fails the write instead of ending
  // the run unsaved.
  std::signal(SIGPIPE, SIG_IGN);
  int code = 0;
  auto options = parseOptions(argc, argv, code);
  if (!options) return code;
  if (!options->checkLevel.empty()) return checkLevels(options->checkLevel, options->resources);
  if (options->autoplay) return runAutoplay(*options);
  if (options->headless) return runHeadless(*options);
  return runWindowed(*options);
}

}  // namespace app

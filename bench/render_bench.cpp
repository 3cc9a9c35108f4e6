// The renderer in a real window, timed by the wall clock: frames per second at a phone's
// 720x1280 for the game as it starts, a whole wing in view and a crowded stress scene (about
// 3700 meshes), and the time from start to the first frame on screen. The CPU side of a frame
// is timed alone too. Windowed benchmarks need a display (Xvfb will do) and skip without one;
// run them on Mesa's software renderer with LIBGL_ALWAYS_SOFTWARE=1 LP_NUM_THREADS=2 for the
// figures of a weak phone GPU.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <ctime>
#include <unistd.h>

#include "app/game_start.h"
#include "built_game.h"
#include "host/desktop.h"
#include "platform/animator.h"
#include "platform/resources.h"
#include "platform/ui.h"
#include "platform/visual.h"
#include "platform/world.h"
#include "render/font.h"
#include "render/gl.h"
#include "render/post_pass.h"
#include "render/quality.h"
#include "render/scene.h"
#include "render/ui_draw.h"

namespace {

void addMesh(engine::World& world, engine::GameObject* parent, const char* name, engine::Shape shape, glm::vec3 pos,
             glm::vec3 scale, glm::vec4 color) {
  auto& o = world.createObject(name, parent);
  o.setLocalPosition(pos);
  o.setLocalScale(scale);
  auto& m = o.addComponent<engine::MeshRenderer>();
  m.shape = shape;
  m.material.color = color;
}

// A 30 x 25 grid of stations (counter, barrel, coin pile) plus characters: about 3700 meshes,
// nearly all in view of a camera three times as far as the game's.
void buildScene(engine::World& world) {
  auto& sun = world.createObject("Sun");
  sun.setLocalEulerAngles({52, 60, 0});
  sun.addComponent<engine::Light>();
  auto& cam = world.createObject("Camera");
  cam.setLocalPosition({3, 30, -21});
  cam.lookAt({0, 0, 0});
  cam.addComponent<engine::Camera>();
  auto& floor = world.createObject("Floor");
  floor.setLocalPosition({0, -0.05f, 0});
  floor.setLocalScale({80, 0.1f, 80});
  auto& fm = floor.addComponent<engine::MeshRenderer>();
  fm.material.texture = "tiles";
  fm.material.textureTiling = {40, 40};
  fm.castShadows = false;
  int n = 0;
  for (int z = 0; z < 25; ++z) {
    for (int x = 0; x < 30; ++x) {
      std::string name = "Station";
      name += std::to_string(n++);
      auto& station = world.createObject(std::move(name));
      station.setLocalPosition({(x - 15) * 1.4f, 0.0f, (z - 10) * 1.6f});
      addMesh(world, &station, "Counter", engine::Shape::RoundedBox, {0, 0.3f, 0}, {0.9f, 0.6f, 0.5f}, {0.18f, 0.77f, 0.71f, 1});
      addMesh(world, &station, "Barrel", engine::Shape::Cylinder, {0.6f, 0.3f, 0}, {0.4f, 0.6f, 0.4f}, {0.91f, 0.34f, 0.16f, 1});
      addMesh(world, &station, "Coin", engine::Shape::Cylinder, {-0.6f, 0.04f, 0.3f}, {0.4f, 0.08f, 0.4f}, {0.96f, 0.77f, 0.26f, 1});
      if ((x + z) % 3 == 0) {
        auto& model = world.createObject("Model", &station);
        model.setLocalPosition({0, 0, -0.6f});
        model.addComponent<engine::Animator>().setBool("Walk", true);
        addMesh(world, &model, "Body", engine::Shape::Capsule, {0, 0.75f, 0}, {0.5f, 0.7f, 0.36f}, {0.9f, 0.3f, 0.5f, 1});
        addMesh(world, &model, "Head", engine::Shape::Sphere, {0, 1.32f, 0}, {0.36f, 0.36f, 0.36f}, {0.95f, 0.79f, 0.63f, 1});
        addMesh(world, &model, "ArmL", engine::Shape::Capsule, {-0.31f, 0.95f, 0}, {0.13f, 0.42f, 0.13f}, {0.9f, 0.3f, 0.5f, 1});
        addMesh(world, &model, "ArmR", engine::Shape::Capsule, {0.31f, 0.95f, 0}, {0.13f, 0.42f, 0.13f}, {0.9f, 0.3f, 0.5f, 1});
        addMesh(world, &model, "LegL", engine::Shape::Capsule, {-0.12f, 0.3f, 0}, {0.16f, 0.45f, 0.16f}, {0.17f, 0.18f, 0.23f, 1});
        addMesh(world, &model, "LegR", engine::Shape::Capsule, {0.12f, 0.3f, 0}, {0.16f, 0.45f, 0.16f}, {0.17f, 0.18f, 0.23f, 1});
      }
      if (x % 5 == 0 && z % 5 == 0) {
        auto& label = world.createObject("Label", &station);
        label.setLocalPosition({0, 1.6f, 0});
        auto& t = label.addComponent<engine::Text>();
        t.text = "3/8";
        t.fontSize = 0.6f;
        t.outline = true;
      }
    }
  }
  auto& hud = world.createObject("HUD");
  hud.addComponent<engine::Canvas>();
  auto& coins = world.createObject("Coins", &hud);
  auto& r = coins.addComponent<engine::UiRect>();
  r.size = {200, 70};
  r.anchor = {0.5f, 1.0f};
  r.pivot = {0.5f, 1.0f};
  coins.addComponent<engine::Image>().sprite = "rounded";
  auto& text = world.createObject("Text", &coins);
  text.addComponent<engine::UiRect>().size = {200, 70};
  text.addComponent<engine::Text>().text = "123456";
}

int meshCount(engine::World& world) {
  render::Poser poser;
  render::SceneView view;
  render::gatherScene(world, poser, 0.0f, view);
  return static_cast<int>(view.meshes.size());
}


bool haveDisplay(benchmark::State& state) {
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) return true;
  state.SkipWithError("no display (run under Xvfb)");
  return false;
}

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

constexpr glm::ivec2 kPhone{720, 1280};

const char* levelName(render::Level level) {
  switch (level) {
    case render::Level::Scaled: return " world scaled down ";
    case render::Level::Plain: return " ";
    case render::Level::Multisampled: return " 4x MSAA ";
  }
  return " ";
}

// A scratch data folder for this process, removed at exit, so benchmark runs never touch the
// player's saves.
struct BenchData {
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("airport-bench-" + std::to_string(getpid()));
  ~BenchData() { std::filesystem::remove_all(dir); }
} benchData;

// The world the app would start: the game (empty scene, which must load its level) or a scene
// file. Null, with the reason in `error`, when the scene or the level was refused.
std::unique_ptr<engine::World> startWorld(const std::filesystem::path& scene, std::string& error) {
  app::GameConfig config;
  config.dataDir = benchData.dir;
  config.scene = scene;
  auto world = app::startGame(config, error);
  return scene.empty() ? bench::withLevel(std::move(world), error) : std::move(world);
}

enum SceneKind { kGame, kWing, kCrowd };

std::unique_ptr<engine::World> sceneWorld(SceneKind kind, std::string& error) {
  if (kind == kCrowd) {
    auto world = std::make_unique<engine::World>();
    buildScene(*world);
    return world;
  }
  return startWorld(kind == kWing ? engine::findResourceDir() / "scenes" / "wing.json" : std::filesystem::path(), error);
}

}  // namespace

// Frames per second by the wall clock: input, a game step, drawing and presenting each frame.
static void BM_RenderWindowFrame(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  std::string error;
  auto world = sceneWorld(static_cast<SceneKind>(state.range(0)), error);
  if (!world) {
    state.SkipWithError(("the scene did not load: " + error).c_str());
    return;
  }
  host::WindowOptions options;
  options.size = kPhone;
  options.vsync = false;
  options.quality = static_cast<render::Quality>(state.range(1));
  auto window = host::Window::open(*world, options, &error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Textures and caches warm up, and the automatic quality settles (it may try multisampling
  // and give it up again, 40 frames each).
  for (int i = 0; i < 120; ++i) window->frame(1.0f / 60.0f);
  const auto start = Clock::now();
  const double cpuStart = processCpuSeconds();
  // Per frame: triangles of the lit pass and of the shadow maps, and how often the shadow maps
  // of what keeps still could be kept from the frame before.
  double triangles = 0.0, shadowTriangles = 0.0, mapsKept = 0.0;
  for (auto _ : state) {
    window->frame(1.0f / 60.0f);
    const auto& stats = window->renderStats();
    triangles += stats.triangles;
    shadowTriangles += stats.shadowTriangles;
    mapsKept += stats.stillShadowsDrawn ? 0.0 : 1.0;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto frames = static_cast<double>(state.iterations());
  state.counters["fps"] = frames / seconds;
  state.counters["frame_ms"] = seconds / frames * 1e3;
  // The CPU time of all threads, the driver's rasterizer threads included: less sensitive to a
  // busy machine than the wall clock.
  state.counters["cpu_ms_all"] = (processCpuSeconds() - cpuStart) / frames * 1e3;
  state.counters["meshes"] = meshCount(*world);
  state.counters["triangles"] = triangles / frames;
  state.counters["shadow_tris"] = shadowTriangles / frames;
  state.counters["shadow_hits"] = mapsKept / frames;
  const glm::ivec2 size = window->drawableSize();
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y) + levelName(window->level()) +
                 window->contextDescription());
}
// Qualities as render::Quality: 0 auto, 1 low, 2 medium, 3 high.
BENCHMARK(BM_RenderWindowFrame)
    ->ArgNames({"scene", "quality"})
    ->ArgsProduct({{kGame, kWing, kCrowd}, {0, 1, 2, 3}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

// Low's scale-up on its own, into a phone-sized window: a world's target finished, then the
// scale-up until it is finished too (`glFinish` either side; its goal is 1.5 ms at 720x1280 on
// the stand-in). At low's top scale, at its lowest, and at its lowest unfiltered.
static void BM_ScaleUp(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  engine::World world;
  host::WindowOptions options;
  options.size = kPhone;
  options.vsync = false;
  options.quality = render::Quality::Low;
  std::string error;
  auto window = host::Window::open(world, options, &error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Slow frames take low's governor down to the wanted step.
  render::QualityGovernor quality(render::Quality::Low);
  const float scale = state.range(0) == 0 ? render::QualityGovernor::kTopScale : 0.6f;
  const bool filtered = state.range(0) < 2;
  for (int i = 0; i < 1000 && (quality.scale() > scale + 1e-3f || quality.filtered() != filtered); ++i)
    quality.frame(0.1f);
  const std::string version = reinterpret_cast<const char*>(render::gl::GetString(GL_VERSION));
  render::PostPass post(version.find("OpenGL ES") == std::string::npos);
  const glm::ivec2 drawable = window->drawableSize();
  glm::ivec2 size{0};
  const GLuint target = post.target(world, drawable, quality, size);
  if (target == 0) {
    state.SkipWithError("no offscreen target for the scaled world");
    return;
  }
  for (auto _ : state) {
    render::gl::BindFramebuffer(GL_FRAMEBUFFER, target);
    render::gl::Viewport(0, 0, size.x, size.y);
    render::gl::ClearColor(0.4f, 0.6f, 0.8f, 1.0f);
    render::gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    render::gl::Finish();
    const auto start = Clock::now();
    post.afterWorld(world, target, drawable, quality);
    render::gl::Finish();
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
  }
  state.SetLabel(std::to_string(size.x) + "x" + std::to_string(size.y) + " to " + std::to_string(drawable.x) + "x" +
                 std::to_string(drawable.y) + (quality.filtered() ? ", filtered" : ", unfiltered"));
}
// 0: low's top scale, 1: its lowest, 2: its lowest unfiltered.
BENCHMARK(BM_ScaleUp)->ArgNames({"step"})->Arg(0)->Arg(1)->Arg(2)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

// From start to the first frame on screen: the world made and its scene loaded as the app does
// it, the window and renderer opened with sound on, one frame drawn and presented. The time is
// that of later launches, with what the first one left in the data folder; the first is a
// counter.
static void BM_FirstFrame(benchmark::State& state) {
  if (!haveDisplay(state)) return;
  std::string error;
  // Seconds from start to the first frame, or a negative number when something failed.
  const auto launch = [&]() -> double {
    const auto start = Clock::now();
    auto world = startWorld({}, error);
    if (!world) return -1.0;
    host::WindowOptions options;
    options.size = kPhone;
    options.sound = true;  // as the game opens it: the sounds are made beside the first frames
    auto window = host::Window::open(*world, options, &error);
    if (!window) return -1.0;
    window->frame(1.0f / 60.0f);
    return std::chrono::duration<double>(Clock::now() - start).count();
  };
  // The very first launch fills the data folder's cache; it is reported on its own.
  std::filesystem::remove_all(benchData.dir / "cache");
  const double firstLaunch = launch();
  if (firstLaunch < 0.0) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    const double seconds = launch();
    if (seconds < 0.0) {
      state.SkipWithError(error.c_str());
      return;
    }
    state.SetIterationTime(seconds);
  }
  state.counters["first_launch_ms"] = firstLaunch * 1e3;
}
BENCHMARK(BM_FirstFrame)->UseManualTime()->Iterations(8)->Unit(benchmark::kMillisecond);

// The CPU share of a frame: walking the scene with poses, and building the UI lists.
static void BM_RenderGatherFrame(benchmark::State& state) {
  engine::World world;
  buildScene(world);
  world.setScreenSize({1080, 1920});
  std::string error;
  auto font = render::Font::load(render::Font::defaultPath(world.resources().dir()), &error);
  if (!font) {
    state.SkipWithError(error.c_str());
    return;
  }
  render::Poser poser;
  render::ButtonSprings springs;
  render::SceneView view;
  render::UiDrawList labels, canvas;
  for (auto _ : state) {
    render::gatherScene(world, poser, 1.0f / 60.0f, view);
    labels.clear();
    canvas.clear();
    render::buildLabelList(view.labels, *font, {3, 30, -21}, {1, 0, 0}, {0, 0.6f, 0.8f}, labels);
    render::buildCanvasList(world, *font, springs, 1.0f / 60.0f, canvas);
    benchmark::DoNotOptimize(view.meshes.data());
  }
  state.counters["meshes"] = static_cast<double>(view.meshes.size());
}
BENCHMARK(BM_RenderGatherFrame)->Unit(benchmark::kMillisecond);

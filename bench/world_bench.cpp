// Headless frame cost against the scene's size: the cost per object should not grow with the
// number of objects. Two scenes: copies of the character and coin templates loaded from a scene
// file (what `airport --headless --scene FILE` plays), and objects that each carry a component
// with per-frame work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/resources.h"
#include "platform/world.h"

namespace {

// A scene file of `objects` objects: characters (8 objects each) and coins (1 each), one of
// each per 9 objects, on a grid.
std::filesystem::path writeTemplateScene(int objects) {
  nlohmann::json list = nlohmann::json::array();
  const int pairs = objects / 9;
  for (int i = 0; i < pairs; ++i) {
    const float x = static_cast<float>(i % 100) * 1.5f, z = static_cast<float>(i / 100) * 1.5f;
    list.push_back({{"name", "Character" + std::to_string(i)}, {"template", "character"}, {"position", {x, 0, z}}});
    list.push_back({{"name", "Coin" + std::to_string(i)}, {"template", "coin"}, {"position", {x + 0.7f, 0.04f, z}}});
  }
  const auto file = std::filesystem::temp_directory_path() /
                    ("airport-bench-scene-" + std::to_string(getpid()) + "-" + std::to_string(objects) + ".json");
  std::ofstream(file) << nlohmann::json{{"objects", list}}.dump();
  return file;
}

void reportPerObject(benchmark::State& state, engine::World& world, std::size_t objects) {
  state.counters["objects"] = static_cast<double>(objects);
  // Components the per-frame pass visits, and how often the passes were put in order again
  // (a static scene: once, at the start).
  state.counters["frame_pass"] = static_cast<double>(world.passSize(engine::kFramePhase));
  state.counters["rebuilds"] = static_cast<double>(world.passRebuilds());
  state.counters["per_object"] = benchmark::Counter(static_cast<double>(objects),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

}  // namespace

// Many copies of the character and coin templates, loaded as a scene file.
static void BM_TemplateSceneFrame(benchmark::State& state) {
  const auto file = writeTemplateScene(static_cast<int>(state.range(0)));
  engine::World world;
  const auto issues = world.resources().loadScene(file);
  std::filesystem::remove(file);
  if (!issues.empty()) {
    state.SkipWithError(issues.front().format().c_str());
    return;
  }
  const std::size_t objects = world.objectCount();
  world.step();
  for (auto _ : state) world.step();
  reportPerObject(state, world, objects);
}
BENCHMARK(BM_TemplateSceneFrame)->ArgName("objects")->Arg(900)->Arg(90000)->Unit(benchmark::kMicrosecond);

namespace {

// Per-frame work of the smallest kind: turn the object a little.
class Spinner : public engine::Component {
 public:
  void onFrame() override {
    gameObject().setLocalRotation(gameObject().localRotation() * glm::quat(glm::vec3(0.0f, 0.01f, 0.0f)));
  }
};

// Groups of ten objects under a parent, each with a spinner; a tenth of them switched off.
void buildSpinners(engine::World& world, int objects) {
  for (int g = 0; g < objects / 10; ++g) {
    auto& parent = world.createObject("G" + std::to_string(g));
    for (int i = 0; i < 9; ++i) world.createObject("O" + std::to_string(i), &parent).addComponent<Spinner>();
    if (g % 10 == 0) parent.setActive(false);
  }
  world.step();
}

}  // namespace

static void BM_WorldFrame(benchmark::State& state) {
  engine::World world;
  buildSpinners(world, static_cast<int>(state.range(0)));
  for (auto _ : state) world.step();
  reportPerObject(state, world, static_cast<std::size_t>(state.range(0) / 10 * 10));
}
BENCHMARK(BM_WorldFrame)->ArgName("objects")->Arg(900)->Arg(90000)->Unit(benchmark::kMicrosecond);

// The two sizes above side by side, a hundred frames of the small world for every frame of the
// big one, so both see the same machine: x_small is the cost per object at 90k over that at 900.
static void BM_WorldFrameGrowth(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  engine::World small, big;
  buildSpinners(small, 900);
  buildSpinners(big, 90000);
  double smallSeconds = 0.0, bigSeconds = 0.0;
  for (auto _ : state) {
    auto start = Clock::now();
    for (int i = 0; i < 100; ++i) small.step();
    smallSeconds += std::chrono::duration<double>(Clock::now() - start).count();
    start = Clock::now();
    big.step();
    bigSeconds += std::chrono::duration<double>(Clock::now() - start).count();
  }
  const auto frames = static_cast<double>(state.iterations());
  state.counters["small_ns"] = smallSeconds / (frames * 100 * 900) * 1e9;
  state.counters["big_ns"] = bigSeconds / (frames * 90000) * 1e9;
  state.counters["x_small"] = (bigSeconds / 90000) / (smallSeconds / (100 * 900));
}
BENCHMARK(BM_WorldFrameGrowth)->Unit(benchmark::kMillisecond);

// Loading a scene file against its size: the time per object should not grow with the number
// of objects (benchmark's complexity fit reports it as O(N)).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace {

// A scene file of `roots` root objects, each with a child that carries a collider.
std::filesystem::path writeFlatScene(int roots) {
  nlohmann::json list = nlohmann::json::array();
  for (int i = 0; i < roots; ++i) {
    list.push_back({{"name", "Root" + std::to_string(i)},
                    {"position", {i % 100, 0, i / 100}},
                    {"children", {{{"name", "Child"}, {"components", {{{"type", "BoxCollider"}}}}}}}});
  }
  const auto file = std::filesystem::temp_directory_path() /
                    ("airport-bench-load-" + std::to_string(getpid()) + "-" + std::to_string(roots) + ".json");
  std::ofstream(file) << nlohmann::json{{"objects", list}}.dump();
  return file;
}

// A component that names other objects, as level data does (a guide's targets, a zone's
// prerequisites).
struct Pointing : engine::Component {
  std::vector<engine::Ref<engine::GameObject>> tars;
};

// `n` children under one holder, and `n` objects that each name the holder's last child, through
// a field set twice (as an override of a placed object sets it again): the loader must neither
// walk the children for every reference nor every waiting reference for every field set.
std::filesystem::path writeReferenceScene(int n) {
  nlohmann::json children = nlohmann::json::array();
  for (int i = 0; i < n; ++i) children.push_back({{"name", "C" + std::to_string(i)}});
  nlohmann::json pointing = nlohmann::json::array();
  const std::string last = "Holder/C" + std::to_string(n - 1);
  for (int i = 0; i < n; ++i) {
    pointing.push_back({{"name", "P" + std::to_string(i)},
                        {"components", {{{"type", "Pointing"}, {"tars", {last}}}}},
                        {"overrides", {{"", {{"components", {{"Pointing", {{"tars", {last}}}}}}}}}}});
  }
  const nlohmann::json doc = {{"objects", {{{"name", "Holder"}, {"children", children}}, {{"name", "Pointers"}, {"children", pointing}}}}};
  const auto file = std::filesystem::temp_directory_path() /
                    ("airport-bench-refs-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".json");
  std::ofstream(file) << doc.dump();
  return file;
}

}  // namespace

// Objects naming other objects: the load stays linear in their number.
static void BM_LoadSceneReferences(benchmark::State& state) {
  const auto file = writeReferenceScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::World world;
    world.registry().add<Pointing>("Pointing").field("tars", &Pointing::tars);
    const auto issues = world.resources().loadScene(file);
    if (!issues.empty()) {
      state.SkipWithError(issues.front().format().c_str());
      break;
    }
    benchmark::DoNotOptimize(world.rootCount());
  }
  std::filesystem::remove(file);
  state.SetComplexityN(state.range(0));
}
// Up to 32k: twice that would pass the level files' 8 MiB limit.
BENCHMARK(BM_LoadSceneReferences)->ArgName("objects")->RangeMultiplier(4)->Range(1000, 32000)
    ->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

// Many root objects in one scene file, loaded into a fresh world each time. The time is the
// load and the world's teardown; `teardown_us_per_root` is the teardown's share a root.
static void BM_LoadScene(benchmark::State& state) {
  const auto file = writeFlatScene(static_cast<int>(state.range(0)));
  using Clock = std::chrono::steady_clock;
  Clock::duration teardown{};
  for (auto _ : state) {
    auto world = std::make_unique<engine::World>();
    const auto issues = world->resources().loadScene(file);
    if (!issues.empty()) {
      state.SkipWithError(issues.front().format().c_str());
      break;
    }
    benchmark::DoNotOptimize(world->rootCount());
    const auto start = Clock::now();
    world.reset();
    teardown += Clock::now() - start;
  }
  const double roots = static_cast<double>(state.range(0)) * static_cast<double>(state.iterations());
  state.counters["teardown_us_per_root"] = std::chrono::duration<double, std::micro>(teardown).count() / roots;
  std::filesystem::remove(file);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_LoadScene)->ArgName("roots")->RangeMultiplier(4)->Range(1000, 64000)->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

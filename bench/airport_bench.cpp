// Headless frames of the whole airport, fully built with every upgrade bought after the bot has
// played it, and the same built level with its wings placed many times over, to show how the cost
// grows with the airport. A fresh install's frame (one pad on a bare floor) is BM_GameFrame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "app/autoplay.h"
#include "app/modules.h"
#include "built_game.h"
#include "platform/files.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch(const std::string& what) {
  return fs::temp_directory_path() / ("airport-bench-" + what + "-" + std::to_string(getpid()));
}

// A copy of the shipped resources whose Level1 places `copies` wings: the level's own, then
// copies of them in turn, each set of three beside the one before.
fs::path resourcesWithWings(int copies) {
  const fs::path from = engine::findResourceDir();
  const fs::path to = scratch("resources-" + std::to_string(copies));
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  nlohmann::json level;
  std::ifstream(from / "templates" / "Level1.json") >> level;
  for (auto& root : level["objects"])
    for (auto& part : root["children"]) {
      if (part.value("name", "") != "Airport") continue;
      nlohmann::json wings = nlohmann::json::array();
      for (const auto& child : part["children"])
        if (child.value("template", "").find("wing") != std::string::npos && child.contains("overrides"))
          wings.push_back(child);
      const float span = 32.0f * static_cast<float>(wings.size());
      const int n = static_cast<int>(wings.size());
      for (int i = n; n > 0 && i < copies; ++i) {
        auto wing = wings[static_cast<std::size_t>(i % n)];
        auto at = wing.value("position", nlohmann::json::array({0.0, 0.0, 0.0}));
        at[0] = at[0].get<float>() + span * static_cast<float>(i / n);
        wing["position"] = at;
        wing["name"] = wing["name"].get<std::string>() + "Copy" + std::to_string(i / n);
        part["children"].push_back(wing);
      }
    }
  std::ofstream(to / "templates" / "Level1.json") << level.dump();
  return to;
}

// The built airport after the bot has played it for two minutes: planes in the air, passengers
// queueing, workers carrying. Argument: how many wings the level places.
void BM_BuiltAirportFrame(benchmark::State& state) {
  const int wings = static_cast<int>(state.range(0));
  const auto data = scratch("built-" + std::to_string(wings));
  app::Autoplay bot;
  app::GameConfig config;
  config.dataDir = data;
  config.input = &bot;
  if (wings > 3) config.resourceDir = resourcesWithWings(wings);
  std::string error;
  auto world = bench::startBuilt(config, error, [](const game::NewTrigger&) { return true; }, true);
  if (!world) {
    state.SkipWithError(error.c_str());
    return;
  }
  bot.attach(*world);
  // Two minutes of play first, so that planes are in the air and piles are full. The frames
  // measured are the game's alone: the bot's scene reading is not part of them.
  for (int i = 0; i < 2 * 60 * 60; ++i) world->step();
  state.counters["objects"] = static_cast<double>(bot.report()["objects"].back()[1].get<int>());
  world->setInputSource(nullptr);
  for (auto _ : state) world->step();
  world.reset();
  app::resetGameStatics();
  fs::remove_all(data);
  if (wings > 3) fs::remove_all(config.resourceDir);
}
BENCHMARK(BM_BuiltAirportFrame)->Arg(3)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

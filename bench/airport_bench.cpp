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

// The unlock zones of the wing template: their paths below its root, and their default numbers.
std::vector<std::pair<std::string, int>> templateZones(const fs::path& resources) {
  nlohmann::json wing;
  std::ifstream(resources / "templates" / "airport_wing.json") >> wing;
  std::vector<std::pair<std::string, int>> zones;
  const auto walk = [&](const auto& self, const nlohmann::json& o, const std::string& path) -> void {
    for (const auto& c : o.value("components", nlohmann::json::array()))
      if (c.value("type", "") == "NewTrigger") zones.emplace_back(path, c.value("typeNum", 0));
    for (const auto& child : o.value("children", nlohmann::json::array()))
      self(self, child, (path.empty() ? "" : path + "/") + child.value("name", ""));
  };
  for (const auto& root : wing["objects"]) walk(walk, root, "");
  return zones;
}

// Copy `copy` of a placed wing: every zone numbered past the level's own (its save key is the
// zone's type and number, and two zones sharing one is a level the checker refuses), its zones'
// prerequisites naming the same copy of the wing they named, and none of the tutorial's
// hooks, which the level's own wing keeps.
nlohmann::json copyOfWing(nlohmann::json wing, int copy, const std::vector<std::pair<std::string, int>>& zones,
                          const std::vector<std::string>& wingNames) {
  const std::string suffix = "Copy" + std::to_string(copy);
  auto& overrides = wing["overrides"];
  for (auto it = overrides.begin(); it != overrides.end();)
    it = it.value().dump().find("/Tutorial/") != std::string::npos ? overrides.erase(it) : std::next(it);
  for (const auto& [path, typeNum] : zones) {
    auto& trigger = overrides[path]["components"]["NewTrigger"];
    const int number = trigger.is_object() ? trigger.value("typeNum", typeNum) : typeNum;
    trigger["typeNum"] = number + 100 * copy;
    if (!trigger.contains("topNeed")) continue;
    for (auto& need : trigger["topNeed"]) {
      std::string named = need.get<std::string>();
      for (const std::string& w : wingNames) {
        const std::string from = "/" + w + "/";
        if (const auto at = named.find(from); at != std::string::npos) named.replace(at, from.size(), "/" + w + suffix + "/");
      }
      need = named;
    }
  }
  wing["name"] = wing["name"].get<std::string>() + suffix;
  return wing;
}

// A copy of the shipped resources whose Level1 places `copies` wings: the level's own, then
// copies of them in turn, each set of three beside the one before.
fs::path resourcesWithWings(int copies) {
  const fs::path from = engine::findResourceDir();
  const fs::path to = scratch("resources-" + std::to_string(copies));
  fs::remove_all(to);
  fs::copy(from, to, fs::copy_options::recursive);
  const auto zones = templateZones(from);
  nlohmann::json level;
  std::ifstream(from / "templates" / "Level1.json") >> level;
  for (auto& root : level["objects"])
    for (auto& part : root["children"]) {
      // The floor grows with the copies, so every wing stands on floor the player can walk to
      // (the level checker refuses a pad off the floor).
      if (part.value("name", "") == "Floor") {
        const float more = 32.0f * static_cast<float>(std::max(copies - 3, 0));
        part["position"][0] = part["position"][0].get<float>() + more * 0.5f;
        part["scale"][0] = part["scale"][0].get<float>() + more;
      }
      if (part.value("name", "") != "Airport") continue;
      nlohmann::json wings = nlohmann::json::array();
      std::vector<std::string> names;
      for (const auto& child : part["children"])
        if (child.value("template", "").find("wing") != std::string::npos && child.contains("overrides")) {
          wings.push_back(child);
          names.push_back(child.value("name", ""));
        }
      const float span = 32.0f * static_cast<float>(wings.size());
      const int n = static_cast<int>(wings.size());
      for (int i = n; n > 0 && i < copies; ++i) {
        auto wing = copyOfWing(wings[static_cast<std::size_t>(i % n)], i / n, zones, names);
        auto at = wing.value("position", nlohmann::json::array({0.0, 0.0, 0.0}));
        at[0] = at[0].get<float>() + span * static_cast<float>(i / n);
        wing["position"] = at;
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
  // Every zone is paid, the way on included: a bot that went on through GO would time the next
  // airport's empty start instead.
  bot.goesOn = false;
  bot.attach(*world);
  const auto* airport = game::M_Main::main->level->Instance();
  // Two minutes of play first, so that planes are in the air and piles are full. The frames
  // measured are the game's alone: the bot's scene reading is not part of them.
  for (int i = 0; i < 2 * 60 * 60; ++i) world->step();
  if (game::M_Main::main->level->Instance() != airport)
    state.SkipWithError("the level changed during the two minutes of play: the built airport is gone");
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

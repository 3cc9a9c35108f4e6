// A copy of the shipped level files in a scratch resources folder, to break one piece at a time
// and read what the level checker says about Level1: the level itself, the wing template it
// places three times and the passenger queue template of each wing.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/modules.h"
#include "platform/engine.h"
#include "support/scratch_folder.h"

namespace test_support {

class LevelCopy {
 public:
  using Json = nlohmann::json;

  LevelCopy() {
    const auto shipped = std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources" / "templates";
    std::filesystem::copy(shipped, scratch_ / "templates");
    // The models the templates name, so only the piece a test breaks is reported.
    std::filesystem::copy(shipped.parent_path() / "models", scratch_ / "models");
    level = read("Level1");
    wing = read("airport_wing");
    queue = read("wing_queue");
  }

  // Writes the three files and checks each in a fresh world (templates are read afresh): Level1
  // with the wings placed in it, then each template on its own, since a template that does not
  // build is only named where Level1 places it.
  std::vector<engine::LoadIssue> check(const Json& level_, const Json& wing_, const Json& queue_) const {
    write("Level1", level_);
    write("airport_wing", wing_);
    write("wing_queue", queue_);
    std::vector<engine::LoadIssue> out;
    for (const char* name : {"Level1", "airport_wing", "wing_queue"}) {
      engine::WorldConfig c;
      c.resourceDir = scratch_.path();
      engine::World world(c);
      app::registerGameKinds(world.registry());
      for (auto& i : world.resources().check(scratch_ / ("templates/" + std::string(name) + ".json"))) out.push_back(i);
    }
    return out;
  }

  Json level, wing, queue;

 private:
  Json read(const std::string& name) const {
    std::ifstream in(scratch_ / ("templates/" + name + ".json"));
    return Json::parse(in);
  }
  void write(const std::string& name, const Json& doc) const {
    std::ofstream(scratch_ / ("templates/" + name + ".json")) << doc.dump(1);
  }
  ScratchFolder scratch_;
};

}  // namespace test_support

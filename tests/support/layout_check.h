// What the level checker says about one level file, every problem on a line of its own.
#pragma once

#include <fstream>
#include <string>

#include "app/modules.h"
#include "platform/engine.h"
#include "support/scratch_folder.h"

namespace testing_support {

inline std::string levelProblems(const std::string& json) {
  test_support::ScratchFolder scratch;
  engine::World world;
  app::registerGameKinds(world.registry());
  const auto file = scratch.path() / "level.json";
  std::ofstream(file) << json;
  std::string all;
  for (const auto& issue : world.resources().check(file)) all += issue.format() + "\n";
  return all;
}

}  // namespace testing_support

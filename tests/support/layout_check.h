// What the level checker says about one level file: every problem on a line of its own.
#pragma once

#include <gtest/gtest.h>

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

// One case of a table: `expected` is a piece of the report, or empty for a file with no problem.
inline void expectLevelProblem(const std::string& json, const std::string& expected) {
  const std::string all = levelProblems(json);
  if (expected.empty()) EXPECT_EQ(all, "");
  else EXPECT_NE(all.find(expected), std::string::npos) << all;
}

}  // namespace testing_support

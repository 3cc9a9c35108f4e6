/*
 * Runs a table of output path sets through app::outputPathsProblem and checks the text it returns.
 * Real folders, a symlink and a hard link are set up first, so that rows can name one place by
 * several routes. Each row shares the same data folder and the same --input script.
 */
#include "app/output_paths.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

// Every output a run writes must stay off the save it plays on and off every other output, by
// whatever path it is named.
TEST(OutputPaths, outputs_inside_the_data_folder_or_on_each_other_are_refused) {
  test_support::ScratchFolder scratch;
  const fs::path data = scratch / "data";
  fs::create_directories(data / "saves");
  fs::create_directories(scratch / "out");
  // The file has to exist before the hard link below can be made to it; the temporary stream
  // closes at the end of this statement.
  std::ofstream(scratch / "out" / "taken.json") << "{}";
  fs::create_directory_symlink(data, scratch / "link-to-data");
  // Resolving paths leaves taken.json and same.json different, so only the identity of the file on
  // disk shows they are one.
  fs::create_hard_link(scratch / "out" / "taken.json", scratch / "out" / "same.json");
  struct Case {
    std::vector<app::OutputPath> outputs;
    std::string problem;  // empty: accepted
  } cases[] = {
      {{{"--dump", scratch / "out" / "d.json"}, {"--record", scratch / "out" / "r.json"}}, ""},
      {{{"--dump", data / "prefs.json"}}, "--dump: cannot write"},
      {{{"--record", data / "prefs.json.bak"}}, "inside the data folder"},
      {{{"--screenshot", data / "saves" / "shot.png"}}, "inside the data folder"},
      {{{"--dump", scratch / "link-to-data" / "prefs.json"}}, "inside the data folder"},
      {{{"--report", data / ".." / "data" / "r.json"}}, "inside the data folder"},
      {{{"--dump", scratch / "out" / "d.json"}, {"--record", scratch / "out" / ".." / "out" / "d.json"}},
       "it is the file --dump writes too"},
      {{{"--dump", scratch / "out" / "taken.json"}, {"--report", scratch / "out" / "same.json"}},
       "it is the file --dump writes too"},
      {{{"--dump", scratch / "out" / "r.svg"}, {"--report", scratch / "out" / "r.json"}, {"--report's chart", scratch / "out" / "r.svg"}},
       "--report's chart: cannot write"},
      {{{"--dump", scratch / "datafile.json"}}, ""},  // beside the folder is not in it
      {{{"--record", scratch / "out" / "script.json"}}, "it is the file --input reads"},  // a replay recorded over its script
      {{{"--dump", {}}, {"--record", {}}}, ""},
      {{{"--dump", scratch / "missing" / "d.json"}}, "does not exist"},
      {{{"--dump", scratch / "out"}}, "is a folder"},
  };
  for (const auto& c : cases) {
    // script.json is never created here, so the --input row must match by path alone.
    const std::string problem = app::outputPathsProblem(c.outputs, data, {{"--input", scratch / "out" / "script.json"}});
    SCOPED_TRACE(c.outputs.back().flag + " " + c.outputs.back().path.string());
    // An empty fragment needs its own exact comparison: find("") returns 0 for any text, so a
    // wrongly refused row would pass.
    if (c.problem.empty()) EXPECT_EQ(problem, "");
    else EXPECT_NE(problem.find(c.problem), std::string::npos) << problem;
  }
}

}  // namespace

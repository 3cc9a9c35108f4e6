// The files a run writes at its end (--dump, --record, --report and its chart, --screenshot,
// --audio-out): checked together before the run starts, so that a typo never costs the run and
// never lands on the saved game.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace app {

struct OutputPath {
  std::string flag;  // "--dump", or what names the file in a message ("--report's chart")
  std::filesystem::path path;
};

// Why these outputs cannot be written, or empty when they can: each must be a file or nothing,
// in a folder that exists and can be written, outside the data folder (where it could replace
// or shadow a save), and no two of them the same file (through links too). Empty paths are left
// out. The message starts with the flag. `inputs` are files the run reads (--input, --scene),
// which no output may replace either.
std::string outputPathsProblem(const std::vector<OutputPath>& outputs, const std::filesystem::path& dataDir,
                               const std::vector<OutputPath>& inputs = {});

// Whether `path` is `folder` or lies inside it, as the file system resolves both (links, "..").
bool pathInside(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace app

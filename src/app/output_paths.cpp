/*
 * Turns each path into the form the file system would resolve it to, so that two spellings of one
 * place compare equal, and looks for the first reason an output must not be written. Nothing here
 * creates or opens a file; every check only asks the file system, so the answer holds for the
 * moment of the call.
 */
#include "app/output_paths.h"

#include <unistd.h>

#include <system_error>

namespace app {

namespace fs = std::filesystem;

namespace {

// The path as the file system will resolve it: absolute, links and ".." followed as far as
// they exist. The path itself when even that fails.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? path.lexically_normal() : p;
}

// Compares part by part, so /data2 is not inside /data as a text prefix test would say; a folder
// counts as inside itself. Both paths must already be resolved.
bool inside(const fs::path& path, const fs::path& folder) {
  auto f = folder.begin();
  auto p = path.begin();
  for (; f != folder.end(); ++f, ++p) {
    if (f->empty()) continue;  // the trailing "" of a folder written with a slash
    if (p == path.end() || *p != *f) return false;
  }
  return true;
}

std::string writeProblem(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) return "is a folder";
  fs::path folder = path.parent_path();
  // A bare name such as "out.json" has no parent part; it lands in the current folder.
  if (folder.empty()) folder = ".";
  if (!fs::is_directory(folder, ec)) return "its folder " + folder.string() + " does not exist";
  // Creating a file needs both write and search permission on its folder.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "its folder " + folder.string() + " cannot be written";
  return {};
}

bool sameFile(const fs::path& a, const fs::path& b) {
  if (resolved(a) == resolved(b)) return true;
  std::error_code ec;
  // Resolving follows symbolic links but cannot join two hard links to one file; equivalent()
  // does, and needs both to exist.
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

bool pathInside(const fs::path& path, const fs::path& folder) { return inside(resolved(path), resolved(folder)); }

std::string outputPathsProblem(const std::vector<OutputPath>& outputs, const fs::path& dataDir,
                               const std::vector<OutputPath>& inputs) {
  const fs::path data = resolved(dataDir);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    const auto& [flag, path] = outputs[i];
    if (path.empty()) continue;
    const std::string head = flag + ": cannot write " + path.string() + ": ";
    if (auto problem = writeProblem(path); !problem.empty()) return head + problem;
    // inside() is true for a folder without parts, so an empty dataDir is ruled out first.
    if (!dataDir.empty() && inside(resolved(path), data))
      return head + "it is inside the data folder " + dataDir.string() + ", where it could replace a save";
    // Looking only at earlier outputs tests each pair once.
    for (std::size_t j = 0; j < i; ++j) {
      if (!outputs[j].path.empty() && sameFile(outputs[j].path, path))
        return head + "it is the file " + outputs[j].flag + " writes too";
    }
    for (const auto& in : inputs) {
      if (!in.path.empty() && sameFile(in.path, path)) return head + "it is the file " + in.flag + " reads";
    }
  }
  return {};
}

}  // namespace app

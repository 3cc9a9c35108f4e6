// Level data on disk: scene and template files (JSON) under the resources folder, built into
// objects through the component registry. Every problem is reported with the file, the object
// path and the field; a file with problems is never half-used.
//
// A loadable template named N lives in <resources>/templates/N.json and holds one root object.
// docs/level-format.md describes the file format.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/object.h"

namespace engine {

struct LoadIssue {
  std::string file;
  std::string object;  // object path inside the file, empty for the file itself
  std::string field;   // "Kind.field", "Kind" or an object key; may be empty
  std::string message;
  std::string format() const;
};

class Resources {
 public:
  // Limits on level data (docs/level-format.md); anything beyond one is a problem of its file.
  static constexpr std::size_t kMaxFileBytes = 8u << 20;
  static constexpr int kMaxDepth = 64;            // lists and objects inside one another
  static constexpr int kMaxTemplateChain = 16;    // templates placing templates placing ...
  static constexpr std::size_t kMaxNameLength = 128;  // object and template names

  Resources(World& world, std::filesystem::path dir);

  const std::filesystem::path& dir() const { return dir_; }
  std::filesystem::path templatePath(std::string_view name) const;
  // Whether a template name is well formed (letters, digits, '_', '-', '.'; no path parts; at
  // most kMaxNameLength characters).
  static bool validTemplateName(std::string_view name);

  // The template named `name`, built once onto the world's template shelf, to be played whole
  // (a level). Null when it does not exist, has problems, or fails the layout checks that
  // check() runs; each problem is written to the log.
  GameObject* loadTemplate(std::string_view name);

  // Builds a scene file into the scene as one creation batch. On any problem nothing enters the
  // scene and the problems are returned (and logged).
  std::vector<LoadIssue> loadScene(const std::filesystem::path& file);

  // Builds a file off-scene only to report its problems: those of the file itself and, when
  // it has none, those the kinds' layout checks find (KindBuilder::check).
  std::vector<LoadIssue> check(const std::filesystem::path& file);

 private:
  class FileBuilder;
  GameObject* loadTemplateFor(std::string_view name, const std::function<void(const std::string&)>& report);
  std::vector<LoadIssue> build(const std::filesystem::path& file, std::vector<GameObject*>& roots);
  void destroyAll(const std::vector<GameObject*>& roots);
  void layoutCheck(const GameObject& root, const std::string& file, std::vector<LoadIssue>& issues) const;

  World& world_;
  std::filesystem::path dir_;
  std::map<std::string, GameObject*, std::less<>> templates_;  // null: known to be broken
  std::vector<std::string> loading_;                          // names being built, for cycles
  std::map<std::string, bool, std::less<>> checked_;          // templates played whole: passed the checks
};

}  // namespace engine

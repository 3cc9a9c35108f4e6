// Models defined in resource files (resources/models/<name>.json) as a list of parts: shape,
// size, transform, colour. Read once, then built at any detail level into one MeshData each,
// which the renderer uploads once and draws for every MeshRenderer naming the model.
// The file format is in docs/level-format.md.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "render/mesh_builder.h"

namespace render {

struct ModelPart {
  enum class Kind { Box, RoundedBox, Lathe, Extrude, Panel, Disc, Capsule, Sphere, Cylinder };
  Kind kind = Kind::Box;
  glm::vec3 size{1.0f};           // box, roundedBox; panel: x by y, facing +z
  float radius = 0.5f;            // roundedBox corners, disc, capsule, sphere, cylinder
  float height = 1.0f;            // capsule, cylinder
  std::vector<glm::vec2> points;  // lathe profile (radius, y) or extrude outline (x, y)
  float depth = 0.1f, bevel = 0.0f;  // extrude
  int sides = 12;                 // curved surfaces at full detail (roundedBox: segments per quarter)
  int caps = MeshBuilder::kBothCaps;  // lathe, cylinder
  glm::mat4 transform{1.0f};      // position, rotation (degrees), scale
  PartPaint paint;
  // Copies: `count` in all, each `step` further; a mirror adds the copies' reflections in x.
  int count = 1;
  glm::vec3 step{0.0f};
  bool mirrorX = false;
};

struct ModelDef {
  std::vector<ModelPart> parts;
  float occlusion = 0.4f;  // baked contact darkening near y = 0; 0 for none
  float occlusionReach = 0.6f;
};

// Parses one model file's JSON text. Problems name the file and the part: "plane.json: parts[3].shape: ...".
std::optional<ModelDef> parseModel(const std::string& text, const std::string& fileName, std::string* error);
MeshData buildModel(const ModelDef& def, int detail);

// Every resources/models/*.json by name (file stem). Files with problems are left out and
// each problem is appended to `problems`.
std::map<std::string, ModelDef, std::less<>> loadModels(const std::filesystem::path& resourceDir,
                                                        std::vector<std::string>& problems);

}  // namespace render

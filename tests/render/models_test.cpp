/*
 * Feeds small JSON models, written inline, to the model parser and checks either the mesh built
 * from them or the wording of the refusal. Parsing and building are separate steps: parseModel
 * yields a definition, or nothing and an error text, and buildModel turns a definition into
 * vertices and indices at a given detail, where 0 is the finest used here and 2 the coarsest. The
 * refusal tests share one helper that parses text expected to fail and hands back its message. The
 * last test runs the same build over the model files in the resources folder and holds each to a
 * triangle limit.
 */
#include "render/models.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace {

// A text that parses after all is recorded as a failure here, but the test goes on, so the
// remaining cases still run.
std::string parseError(const std::string& text) {
  std::string error;
  EXPECT_FALSE(render::parseModel(text, "models/x.json", &error)) << text;
  return error;
}

}  // namespace

TEST(Models, a_part_list_builds_one_mesh_with_each_parts_paint_and_copies) {
  std::string error;
  const auto def = render::parseModel(R"({"comment": "two posts and a tinted strap",
      "occlusion": [0, 0.5],
      "parts": [
        {"shape": "cylinder", "radius": 0.05, "height": 1, "sides": 6, "position": [-1, 0.5, 0],
         "color": "#3A3F4A", "count": 2, "step": [2, 0, 0]},
        {"shape": "box", "size": [2, 0.1, 0.02], "position": [0, 0.9, 0], "tint": true, "smooth": false},
        {"shape": "extrude", "outline": [[0, 0], [1, 0], [0, 1]], "depth": 0.1, "bevel": 0.02, "mirror": "x"}
      ]})",
                                        "models/barrier.json", &error);
  ASSERT_TRUE(def) << error;
  ASSERT_EQ(def->parts.size(), 3u);
  const render::MeshData mesh = render::buildModel(*def, 0);
  int posts = 0, strap = 0;
  // The start values lie on the far side of what is sought: any post vertex is below 1e9, and
  // anything left of the middle is below 0.
  float lowestPost = 1e9f, mirroredX = 0.0f;
  for (const auto& v : mesh.vertices) {
    // Alpha carries the tint, not opacity: a part with a plain colour has 0 there, and the strap
    // marked "tint" has 255.
    if (v.color == glm::u8vec4(0x3A, 0x3F, 0x4A, 0)) {
      ++posts;
      lowestPost = std::min(lowestPost, v.position.y);
    }
    if (v.color.a == 255) ++strap;
    mirroredX = std::min(mirroredX, v.position.x);
  }
  EXPECT_GT(posts, 20);  // both copies
  // Six faces of four corners each: with "smooth" off, the faces share no vertices.
  EXPECT_EQ(strap, 24);
  // A post is 1 high and centred at y = 0.5, so its foot is at 0.5 - 0.5 = 0.
  EXPECT_NEAR(lowestPost, 0.0f, 1e-4f);
  EXPECT_LT(mirroredX, -1.0f);  // the post at -1 and the triangle's reflection
  EXPECT_LT(render::buildModel(*def, 2).indices.size(), mesh.indices.size());
}

// Parts are counted from 0, so the bad size in the second box is reported as parts[1]. The
// position 1e39 is a valid JSON number but beyond the largest float, about 3.4e38.
TEST(Models, bad_files_are_refused_with_the_file_part_and_field) {
  const struct {
    const char* text;
    // A piece of the message, looked for anywhere in it. Several stop just before a limit
    // ("expected 1 to"), so that changing the limit does not break the case.
    const char* message;
  } kCases[] = {
      {"not json", "models/x.json: not valid JSON"},
      {R"({"parts": []})", "models/x.json: parts: expected 1 to"},
      {R"({"parts": [{"shape": "lath"}]})", "models/x.json: parts[0].shape: expected one of"},
      {R"({"parts": [{"shape": "box", "colour": "#FFFFFF"}]})", "models/x.json: parts[0].colour: unknown key"},
      {R"({"parts": [{"shape": "box"}, {"shape": "box", "size": [1, 2]}]})", "models/x.json: parts[1].size: expected 3 numbers"},
      {R"({"parts": [{"shape": "box", "color": "#12"}]})", "parts[0].color: expected a colour"},
      {R"({"parts": [{"shape": "lathe", "profile": [[1, 0]]}]})", "parts[0].profile: expected 2 to"},
      {R"({"parts": [{"shape": "box", "count": 1e9}]})", "parts[0].count: expected a number from"},
      {R"({"parts": [{"shape": "box", "position": [1e39, 0, 0]}]})", "parts[0].position"},
      {R"({"parts": [{"shape": "box", "mirror": "y"}]})", "parts[0].mirror: expected \"x\""},
      {R"({"parts": [{"shape": "box"}], "scale": 2})", "models/x.json: scale: unknown key"},
      {R"({"parts": [{"shape": "box"}], "occlusion": [0, 333333330.5]})", "models/x.json: occlusion: expected 2 numbers"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    // The second parse runs only when the check fails, to show the message that came instead.
    EXPECT_NE(parseError(c.text).find(c.message), std::string::npos) << parseError(c.text);
  }
}

// Files that would take the game down on the way to a refusal: nesting past the stack, a
// build of millions of triangles, a scale that flattens a part into NaN.
TEST(Models, hostile_files_are_refused_before_they_cost_the_stack_or_the_memory) {
  // The brackets balance, so it is the depth of 200,000 arrays that has to be refused, and with an
  // error rather than a crash.
  const std::string deep = R"({"parts":[)" + std::string(200000, '[') + std::string(200000, ']') + "]}";
  const std::string deepError = parseError(deep);
  EXPECT_NE(deepError.find("models/x.json: not valid JSON (nested deeper than"), std::string::npos) << deepError.substr(0, 200);

  std::string huge = R"({"parts":[)";
  // 512 parts of 64 copies make 32,768 spheres from a short text. The comma goes before every part
  // but the first, which keeps the JSON valid; otherwise the refusal would be about syntax and not
  // size.
  for (int i = 0; i < 512; ++i) huge += std::string(i ? "," : "") + R"({"shape":"sphere","sides":64,"count":64})";
  huge += "]}";
  const std::string hugeError = parseError(huge);
  EXPECT_NE(hugeError.find("models/x.json: parts[0].count: the model is larger than"), std::string::npos) << hugeError;

  // An exact zero on the last and on the first axis, then a negative number too close to zero:
  // -0.0001 is 0.0001 away from it, less than the 0.001 required, so the sign does not matter.
  for (const char* scale : {"[1, 1, 0]", "[0, 1, 1]", "[1, -0.0001, 1]"}) {
    SCOPED_TRACE(scale);
    const std::string flat = std::string(R"({"parts":[{"shape":"sphere","scale":)") + scale + "}]}";
    EXPECT_NE(parseError(flat).find("models/x.json: parts[0].scale: each number must be at least 0.001 away from 0"), std::string::npos)
        << parseError(flat);
  }
  // What the reader still lets through builds finite: an outline that doubles back on itself.
  const auto folded = render::parseModel(
      R"({"parts":[{"shape":"extrude","outline":[[0,0],[0,0],[1,0],[1,1]],"bevel":0.1},{"shape":"sphere","radius":0,"scale":[0.001,1000,1]}]})",
      "models/x.json", nullptr);
  // The outline repeats its first point, which gives an edge of no length and so no direction of
  // its own, and the sphere has radius 0 with a scale right at the 0.001 limit. Both are places
  // where a normal could come out as NaN.
  ASSERT_TRUE(folded);
  for (int detail = 0; detail < 3; ++detail) {
    // The assertion ends the test at the first bad number instead of reporting one for each
    // vertex.
    for (const auto& v : render::buildModel(*folded, detail).vertices)
      for (int i = 0; i < 3; ++i) ASSERT_TRUE(std::isfinite(v.position[i]) && std::isfinite(v.normal[i]));
  }
}

// The shipped models: each builds, and stays low-poly, which the frame budget of a whole wing
// in view depends on.
TEST(Models, every_shipped_model_builds_within_its_triangle_budget) {
  std::vector<std::string> problems;
  const auto models = render::loadModels(std::filesystem::path(AIRPORT_SOURCE_DIR) / "resources", problems);
  // Each loading problem is a failure by itself, yet the models that did load are still measured
  // below.
  for (const auto& p : problems) ADD_FAILURE() << p;
  for (const auto& [name, def] : models) {
    SCOPED_TRACE(name);
    // Three indices make a triangle. Vertices would not do as a measure, since neighbouring
    // triangles can share them.
    const std::size_t triangles = render::buildModel(def, 0).indices.size() / 3;
    // The set pieces stand once or a few times per wing; everything else many times.
    const std::size_t budget = name.rfind("set_", 0) == 0 ? 2500 : 700;
    // The prefix has to be at the very start of the name for the larger budget. A model of exactly
    // 700 or 2500 triangles still passes.
    EXPECT_LE(triangles, budget);
    // Equal counts are allowed, as a model of plain boxes may have nothing to leave out at the
    // coarser detail.
    EXPECT_LE(render::buildModel(def, 2).indices.size() / 3, triangles);
  }
}

/*
 * Turns model files into triangle meshes in two stages. loadModels reads the .json files of the
 * models folder and hands their text to parseModel, which checks it into a ModelDef; buildModel
 * later turns a ModelDef into a MeshData at a chosen detail. Both stages meet in buildLimited,
 * which feeds the parts to one MeshBuilder: parseModel runs it as a trial build to refuse
 * oversized models, buildModel runs it to get the mesh. While parsing, a Reader carries the place
 * and the first problem, so its ok flag has to be checked before the values read through it are
 * used.
 */
#include "render/models.h"

#include <cmath>
#include <cstdint>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>
#include <set>

#include "platform/files.h"
#include "platform/json_input.h"
#include "platform/registry.h"

namespace render {

namespace {

using Json = nlohmann::json;
using Kind = ModelPart::Kind;

const std::map<std::string, Kind, std::less<>> kKinds = {
    {"box", Kind::Box},         {"roundedBox", Kind::RoundedBox}, {"lathe", Kind::Lathe},
    {"extrude", Kind::Extrude}, {"panel", Kind::Panel},  {"disc", Kind::Disc},         {"capsule", Kind::Capsule},
    {"sphere", Kind::Sphere},
    {"cylinder", Kind::Cylinder}};

// readPart refuses a key that is not in this set, so a new part field must be added here as well
// as read there. "comment" is accepted and ignored.
const std::set<std::string, std::less<>> kPartKeys = {
    "shape", "size",  "radius", "caps", "height", "profile", "outline", "depth", "bevel", "sides", "position",
    "rotation", "scale", "color", "tint", "smooth", "count", "step", "mirror", "comment"};

// A model is drawn with 16-bit indices: far more than any low-poly model needs.
constexpr std::size_t kMaxPoints = 256;
// Mirroring doubles this: a part with count 64 and mirror "x" is added 128 times.
constexpr int kMaxCount = 64;
constexpr std::size_t kMaxParts = 512;
constexpr float kMinScale = 0.001f;
// Nesting of a model file: the model, its parts, a part, a profile and its points.
constexpr int kMaxDepth = 8;
// Triangle corners of a model at full detail, before shared ones merge: the largest shipped
// model has a fraction of this; the limit stops a file that asks for millions while it is
// being built, not after.
constexpr std::size_t kMaxCorners = 393216;

// Builds the model, stopping at the first part copy past `maxCorners`: that part's index in
// `overPart`, and false.
bool buildLimited(const ModelDef& def, int detail, std::size_t maxCorners, MeshData& out, std::size_t& overPart);

// Reads typed fields of one JSON object. A failed read still returns a usable value, so the caller
// can go on reading and test ok once at the end.
struct Reader {
  std::string where;  // "file: parts[3]", or "file:" for the model's own fields
  std::string* error;
  bool ok = true;

  // Keeps the first message only: later failures are often consequences of the first. ok turns
  // false even when the caller passed no error string.
  void fail(const std::string& field, const std::string& message) {
    // "file: parts[3].size: ..." for a part's field, "file: occlusion: ..." for the model's.
    if (ok && error) *error = where + (where.ends_with(':') ? " " : ".") + field + ": " + message;
    ok = false;
  }
  // A missing key gives the fallback, which is not range-checked; a key that is present must be a
  // number within lo..hi, both ends included.
  float number(const Json& j, const char* key, float fallback, float lo, float hi) {
    if (!j.contains(key)) return fallback;
    const Json& v = j[key];
    // The type test must come first, since get<double>() throws on a value that is not a number.
    // The range is tested as a double, before narrowing to float.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
      fail(key, "expected a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ", got " + v.dump());
      return fallback;
    }
    return v.get<float>();
  }
  template <int N>
  glm::vec<N, float> vec(const Json& j, const char* key, glm::vec<N, float> fallback) {
    if (!j.contains(key)) return fallback;
    glm::vec<N, float> out = fallback;
    if (!engine::loadVector(j[key], &out[0], N, N == 4 ? 3 : N)) {
      fail(key, std::string(N == 4 ? "expected a colour \"#RRGGBB\"" : "expected " + std::to_string(N) + " numbers") +
                    ", got " + j[key].dump());
    }
    // Also runs after a failed load; harmless, because fail() keeps the earlier message.
    for (int i = 0; i < N; ++i) {
      if (!std::isfinite(out[i]) || std::abs(out[i]) > 1e4f) fail(key, "numbers must be finite and within 10000");
    }
    return out;
  }
  // Unlike number() and vec(), a missing key is a failure here: a lathe or extrude has no default
  // shape. On a bad point the list read so far is returned, with ok false.
  std::vector<glm::vec2> points(const Json& j, const char* key, std::size_t minimum) {
    std::vector<glm::vec2> out;
    if (!j.contains(key) || !j[key].is_array()) {
      fail(key, "expected a list of [a, b] points");
      return out;
    }
    const Json& list = j[key];
    if (list.size() < minimum || list.size() > kMaxPoints) {
      fail(key, "expected " + std::to_string(minimum) + " to " + std::to_string(kMaxPoints) + " points, got " +
                    std::to_string(list.size()));
      return out;
    }
    for (const Json& p : list) {
      glm::vec2 v(0.0f);
      if (!engine::loadVector(p, &v[0], 2, 2) || std::abs(v.x) > 1e4f || std::abs(v.y) > 1e4f) {
        fail(key, "expected [a, b] points, got " + p.dump());
        return out;
      }
      out.push_back(v);
    }
    return out;
  }
};

// Returns early only when the part is no object or its shape is unknown, as the remaining fields
// depend on the kind. Other problems leave a fallback in place and reading continues, so the
// result is valid only if r.ok still holds.
ModelPart readPart(const Json& j, Reader& r) {
  ModelPart part;
  if (!j.is_object()) {
    r.fail("shape", "a part is an object, got " + j.dump());
    return part;
  }
  for (const auto& [key, value] : j.items()) {
    if (!kPartKeys.count(key)) r.fail(key, "unknown key (a part takes shape, size, radius, caps, height, profile, outline, depth, bevel, sides, position, rotation, scale, color, tint, smooth, count, step, mirror)");
  }
  const auto shape = j.find("shape");
  // The order of the tests matters: the iterator is checked before it is dereferenced, and
  // get<std::string>() would throw on a value that is not a string.
  if (shape == j.end() || !shape->is_string() || !kKinds.count(shape->get<std::string>())) {
    r.fail("shape", "expected one of box, roundedBox, lathe, extrude, panel, disc, capsule, sphere, cylinder, got " +
                        (shape == j.end() ? std::string("nothing") : shape->dump()));
    return part;
  }
  part.kind = kKinds.find(shape->get<std::string>())->second;
  // A panel takes two numbers, its z being set to 0; with three it would not match the file
  // format.
  if (part.kind == Kind::Panel) part.size = glm::vec3(r.vec<2>(j, "size", glm::vec2(1.0f)), 0.0f);
  else part.size = r.vec<3>(j, "size", part.size);
  part.radius = r.number(j, "radius", part.kind == Kind::RoundedBox ? 0.05f : 0.5f, 0.0f, 1e4f);
  part.height = r.number(j, "height", 1.0f, 0.0f, 1e4f);
  // Fractions are cut off, so 12.9 gives 12. A rounded box defaults to 2 because its sides count
  // segments per quarter turn, not per full circle.
  part.sides = static_cast<int>(r.number(j, "sides", part.kind == Kind::RoundedBox ? 2.0f : 12.0f, 1.0f, 64.0f));
  if (part.kind == Kind::Lathe) part.points = r.points(j, "profile", 2);
  if (j.contains("caps")) {
    static const std::map<std::string, int, std::less<>> kCaps = {
        {"both", MeshBuilder::kBothCaps}, {"top", MeshBuilder::kTopCap}, {"bottom", MeshBuilder::kBottomCap},
        {"none", MeshBuilder::kNoCaps}};
    const Json& c = j["caps"];
    if (c.is_string() && kCaps.count(c.get<std::string>())) part.caps = kCaps.find(c.get<std::string>())->second;
    else r.fail("caps", "expected \"both\", \"top\", \"bottom\" or \"none\", got " + c.dump());
  }
  if (part.kind == Kind::Extrude) {
    part.points = r.points(j, "outline", 3);
    part.depth = r.number(j, "depth", 0.1f, 0.0f, 1e4f);
    part.bevel = r.number(j, "bevel", 0.0f, 0.0f, 1e4f);
  }
  const glm::vec3 position = r.vec<3>(j, "position", glm::vec3(0.0f));
  const glm::vec3 rotation = r.vec<3>(j, "rotation", glm::vec3(0.0f));
  const glm::vec3 scale = r.vec<3>(j, "scale", glm::vec3(1.0f));
  // A zero scale flattens the part to nothing with no side to light.
  for (int i = 0; i < 3; ++i)
    if (std::abs(scale[i]) < kMinScale) r.fail("scale", "each number must be at least 0.001 away from 0, got " + j["scale"].dump());
  // Read right to left: scale first, then rotation, then translation, so position is not affected
  // by the part's own scale or rotation. The angles are degrees in the file; the quaternion turns
  // about x first, then y, then z.
  part.transform = glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(glm::quat(glm::radians(rotation))) *
                   glm::scale(glm::mat4(1.0f), scale);
  // Only the rgb of the colour is kept; a part without one is white.
  const glm::vec4 color = r.vec<4>(j, "color", glm::vec4(1.0f));
  part.paint.color = glm::vec3(color);
  // true means 1 and false means 0; a number in 0..1 tints partly.
  if (j.contains("tint")) {
    const Json& t = j["tint"];
    if (t.is_boolean()) part.paint.tint = t.get<bool>() ? 1.0f : 0.0f;
    else part.paint.tint = r.number(j, "tint", 0.0f, 0.0f, 1.0f);
  }
  if (j.contains("smooth")) {
    if (j["smooth"].is_boolean()) part.paint.smooth = j["smooth"].get<bool>();
    else r.fail("smooth", "expected true or false, got " + j["smooth"].dump());
  }
  part.count = static_cast<int>(r.number(j, "count", 1.0f, 1.0f, static_cast<float>(kMaxCount)));
  part.step = r.vec<3>(j, "step", glm::vec3(0.0f));
  if (j.contains("mirror")) {
    if (j["mirror"] == "x") part.mirrorX = true;
    else r.fail("mirror", "expected \"x\", got " + j["mirror"].dump());
  }
  return part;
}

// Adds one copy of the part under the builder's current transform and paint, so both must be set
// beforehand.
void addPart(MeshBuilder& b, const ModelPart& p) {
  switch (p.kind) {
    case Kind::Box: b.box(p.size); break;
    case Kind::RoundedBox: b.roundedBox(p.size, p.radius, p.sides); break;
    case Kind::Lathe: b.lathe(p.points, p.sides, p.caps); break;
    case Kind::Extrude: b.extrude(p.points, p.depth, p.bevel); break;
    case Kind::Panel: {
      const glm::vec2 h = 0.5f * glm::vec2(p.size);
      // Corners run counter-clockwise seen from +z, the side the panel faces. A size of 2 by 1
      // gives (-1, -0.5), (1, -0.5), (1, 0.5), (-1, 0.5).
      const glm::vec2 quad[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
      b.extrude(quad, 0.0f, 0.0f);
      break;
    }
    case Kind::Disc: {
      // Lying flat, facing up: a polygon in the xz plane.
      const int n = detailSegments(p.sides, b.detail(), std::min(p.sides, 6));
      std::vector<glm::vec2> ring;
      for (int i = 0; i < n; ++i) {
        // i stops at n - 1, so the first point is not repeated at the end. With n = 4 and radius 1
        // the ring is (1, 0), (0, 1), (-1, 0), (0, -1), counter-clockwise like the panel.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        ring.emplace_back(p.radius * std::cos(a), p.radius * std::sin(a));
      }
      // The turn is applied before the part's own transform. It takes (x, y, 0) to (x, 0, -y) and
      // +z to +y, which makes the face look up. The builder keeps this changed transform
      // afterwards; buildLimited sets a new one before the next copy.
      const glm::mat4 lying = b.transform() * glm::rotate(glm::mat4(1.0f), glm::radians(-90.0f), glm::vec3(1, 0, 0));
      b.setTransform(lying);
      b.extrude(ring, 0.0f, 0.0f);
      break;
    }
    case Kind::Capsule: b.capsule(p.radius, p.height, p.sides); break;
    case Kind::Sphere: b.sphere(p.radius, p.sides); break;
    case Kind::Cylinder: b.cylinder(p.radius, p.height, p.sides, p.caps); break;
  }
}

}  // namespace

// Gives a model only if the whole file is valid: one bad part rejects it all, and error then names
// the place.
std::optional<ModelDef> parseModel(const std::string& text, const std::string& fileName, std::string* error) {
  const auto fail = [&](const std::string& message) -> std::optional<ModelDef> {
    if (error) *error = fileName + ": " + message;
    return std::nullopt;
  };
  std::string why;
  const auto parsed = engine::parseUntrustedJson(text, kMaxDepth, false, &why);
  if (!parsed) return fail("not valid JSON (" + why + ")");
  const Json& j = *parsed;
  if (!j.is_object() || !j.contains("parts") || !j["parts"].is_array()) return fail("expected {\"parts\": [...]}");
  for (const auto& [key, value] : j.items()) {
    if (key != "parts" && key != "comment" && key != "occlusion") return fail(key + ": unknown key (a model takes parts, occlusion, comment)");
  }
  if (j["parts"].empty() || j["parts"].size() > kMaxParts) return fail("parts: expected 1 to " + std::to_string(kMaxParts) + " parts");
  ModelDef def;
  if (j.contains("occlusion")) {
    // The trailing colon in `where` tells fail() that this is a field of the model, not of a part.
    Reader r{fileName + ":", error};
    const glm::vec2 occ = r.vec<2>(j, "occlusion", glm::vec2(def.occlusion, def.occlusionReach));
    if (!r.ok) return std::nullopt;
    // Out-of-range values are pulled in rather than refused: [1.5, 0] becomes strength 1 and reach
    // 0.01.
    def.occlusion = std::clamp(occ.x, 0.0f, 1.0f);
    def.occlusionReach = std::max(occ.y, 0.01f);
  }
  for (std::size_t i = 0; i < j["parts"].size(); ++i) {
    // A fresh Reader per part puts the index into its messages, and parsing stops at the first
    // part that fails.
    Reader r{fileName + ": parts[" + std::to_string(i) + "]", error};
    def.parts.push_back(readPart(j["parts"][i], r));
    if (!r.ok) return std::nullopt;
  }
  // Refuse what would overflow 16-bit indices at full detail rather than draw it torn, and what
  // would take the memory of a thousand models on the way there.
  MeshData full;
  std::size_t over = 0;
  if (!buildLimited(def, 0, kMaxCorners, full, over))
    return fail("parts[" + std::to_string(over) + "]." + (def.parts[over].count > 1 ? "count" : "sides") +
                ": the model is larger than " + std::to_string(kMaxCorners / 3) +
                " triangles by this part (lower its sides or count)");
  // Counts vertices after shared corners merge, so a model can pass the corner limit above and
  // still fail here. 65534 passes, 65535 does not.
  if (full.vertices.size() >= 0xFFFF)
    return fail("parts: too many vertices for one model (" + std::to_string(full.vertices.size()) + ", at most 65534)");
  return def;
}

namespace {

// The limit is tested after each copy, so the builder overshoots by at most one copy. On false,
// `out` is left untouched.
bool buildLimited(const ModelDef& def, int detail, std::size_t maxCorners, MeshData& out, std::size_t& overPart) {
  MeshBuilder b(detail);
  for (std::size_t i = 0; i < def.parts.size(); ++i) {
    const ModelPart& p = def.parts[i];
    b.setPaint(p.paint);
    for (int mirror = 0; mirror < (p.mirrorX ? 2 : 1); ++mirror) {
      // The flip is applied last, so it reflects position and step too: copies at x = 2, 3, 4 get
      // mirrored ones at -2, -3, -4.
      const glm::mat4 flip = glm::scale(glm::mat4(1.0f), glm::vec3(mirror ? -1.0f : 1.0f, 1.0f, 1.0f));
      for (int k = 0; k < p.count; ++k) {
        // The step is applied outside the part's transform, so it is measured in model units: a
        // part scaled by 2 still moves by 1 for a step of 1. The first copy, k = 0, is not
        // shifted.
        b.setTransform(flip * glm::translate(glm::mat4(1.0f), p.step * static_cast<float>(k)) * p.transform);
        addPart(b, p);
        if (b.cornerCount() > maxCorners) {
          overPart = i;
          return false;
        }
      }
    }
  }
  // Runs once all parts are in and before take() hands the mesh over.
  if (def.occlusion > 0.0f) b.bakeGroundOcclusion(def.occlusion, def.occlusionReach);
  out = b.take();
  return true;
}

}  // namespace

// Passes SIZE_MAX as the limit, so the build is not cut short and the result flag and `over` can
// be ignored.
MeshData buildModel(const ModelDef& def, int detail) {
  MeshData out;
  std::size_t over = 0;
  // parseModel refused what passes the limit; a model made in code gets what fits.
  buildLimited(def, detail, SIZE_MAX, out, over);
  return out;
}

std::map<std::string, ModelDef, std::less<>> loadModels(const std::filesystem::path& resourceDir,
                                                        std::vector<std::string>& problems) {
  std::map<std::string, ModelDef, std::less<>> out;
  const std::filesystem::path dir = resourceDir / "models";
  std::error_code ec;
  // A missing models folder is not a problem: the map is simply empty.
  if (!std::filesystem::is_directory(dir, ec)) return out;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() != ".json") continue;
    std::string error;
    // Files are limited to 1 << 20 bytes, 1 MiB. A file that can't be read is reported and the
    // loop goes on with the others.
    const auto text = engine::readFileLimited(entry.path(), 1 << 20, &error);
    if (!text) {
      problems.push_back(error);
      continue;
    }
    // For models/plane.json, messages start with "models/plane.json" while the map key is "plane".
    if (auto def = parseModel(*text, "models/" + entry.path().filename().string(), &error)) {
      out.emplace(entry.path().stem().string(), std::move(*def));
    } else {
      problems.push_back(error);
    }
  }
  return out;
}

}  // namespace render

// Model files (resources/models). Besides not crashing, a model the reader takes must build at
// every detail level into finite vertices that its 16-bit indices all reach.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "render/models.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "model fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto def = render::parseModel(text, "models/fuzz.json", &error);
  if (!def) {
    check(error.rfind("models/fuzz.json: ", 0) == 0, "a refusal does not name the file");
    return 0;
  }
  for (int detail = 0; detail < 3; ++detail) {
    const render::MeshData mesh = render::buildModel(*def, detail);
    check(mesh.vertices.size() < 0xFFFF, "more vertices than 16-bit indices reach");
    check(mesh.indices.size() % 3 == 0, "indices that are not whole triangles");
    for (const auto i : mesh.indices) check(i < mesh.vertices.size(), "an index past the vertices");
    for (const auto& v : mesh.vertices)
      for (int k = 0; k < 3; ++k) check(std::isfinite(v.position[k]) && std::isfinite(v.normal[k]), "a vertex that is not finite");
  }
  return 0;
}

// The level loader and checker. An input is a scene file, then optionally templates: a line
// "@@ NAME" starts templates/NAME.json. The templates the game ships are there as well, so a
// scene can place them.
#include <cstdint>
#include <set>

#include "app/modules.h"
#include "fuzz_input.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/world.h"

namespace {

namespace fs = std::filesystem;

struct Setup {
  fuzz::Scratch scratch;
  std::set<std::string> shipped;  // names of the shipped templates, never written over
  Setup() {
    fs::create_directories(scratch.path() / "templates");
    const fs::path from = engine::findResourceDir() / "templates";
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(from, ec)) {
      if (e.path().extension() != ".json") continue;
      fs::copy_file(e.path(), scratch.path() / "templates" / e.path().filename(), ec);
      shipped.insert(e.path().stem().string());
    }
  }
};

Setup& setup() {
  static Setup s;
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Setup& s = setup();
  const fs::path dir = s.scratch.path();
  const fuzz::Parts parts = fuzz::split(data, size);
  std::vector<fs::path> written;
  for (const auto& [name, text] : parts.named) {
    if (written.size() == 8 || !engine::Resources::validTemplateName(name) || s.shipped.count(name)) continue;
    written.push_back(dir / "templates" / (name + ".json"));
    fuzz::write(written.back(), text);
  }
  fuzz::write(dir / "scene.json", parts.first);
  {
    engine::WorldConfig config;
    config.resourceDir = dir;
    engine::World world(config);
    app::registerGameKinds(world.registry());
    world.resources().check(dir / "scene.json");
    for (const auto& [name, text] : parts.named) world.resources().loadTemplate(name);
  }
  std::error_code ec;
  for (const auto& p : written) fs::remove(p, ec);
  return 0;
}

// The end-state dump (--dump): a data folder whose prefs.json is the input, its bytes also in a
// log line and an object's name. Whatever the bytes, the dump is written and is valid JSON
// (invalid UTF-8 replaced), and texts the game cuts short stay whole characters.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

#include "app/app.h"
#include "fuzz_input.h"
#include "platform/json_input.h"
#include "platform/world.h"

namespace {

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "dump fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Scratch scratch;
  scratch.clear();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  fuzz::write(scratch.path() / "prefs.json", bytes);
  engine::WorldConfig config;
  config.dataDir = scratch.path();
  engine::World world(config);
  world.log().write("fuzz: " + bytes);
  world.createObject(bytes.substr(0, 200));
  const std::string cut = engine::cutText(bytes, 37);
  check(cut.size() <= 40, "a cut text is longer than its limit");
  std::string error;
  const std::string text = app::dumpText(world);
  check(engine::parseUntrustedJson(text, 64, false, &error).has_value(), "the dump is not valid JSON");
  check(engine::validUtf8(cut) || !engine::validUtf8(bytes), "a cut of valid text is not valid text");
  return 0;
}

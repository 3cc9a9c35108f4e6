// Input scripts: parsed, then played frame by frame through the input model.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto script = engine::ScriptInput::parse(text, "script.json", &error);
  if (!script) {
    if (error.empty()) std::abort();  // a refused script always says why
    return 0;
  }
  engine::Input input;
  const int last = std::min(script->lastFrame(), 2000);
  for (int frame = 1; frame <= last + 1; ++frame) {
    input.beginFrame(frame, *script);
    (void)input.primaryHeld();
    (void)input.keyHeld("C");
  }
  return 0;
}

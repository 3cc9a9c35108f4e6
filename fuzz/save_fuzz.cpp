// The game's JSON save files: whatever is in saves/normal0.json, loading gives a record or
// nothing, and a record saved again loads back equal.
#include <cstdint>
#include <cstdlib>

#include "core/game_context.h"
#include "core/game_data.h"
#include "fuzz_input.h"
#include "platform/world.h"

namespace {

template <class T>
void roundTrip(game::JsonName name) {
  auto loaded = game::GameData::LoadNormalData<T>(name, 0);
  if (!loaded) return;
  game::GameData::SaveNormalData(*loaded, name, 0);
  auto again = game::GameData::LoadNormalData<T>(name, 0);
  if (!again || !(*again == *loaded)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Scratch scratch;
  scratch.clear();
  std::filesystem::create_directories(scratch.path() / "saves");
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::write(scratch.path() / "saves" / "normal0.json", bytes);
  fuzz::write(scratch.path() / "saves" / "special0.json", bytes);
  engine::WorldConfig config;
  config.dataDir = scratch.path();
  engine::World world(config);
  game::GameContext::world = &world;
  roundTrip<game::NormalData>(game::JsonName::normal);
  roundTrip<game::SpecialData>(game::JsonName::special);
  game::GameContext::world = nullptr;
  return 0;
}

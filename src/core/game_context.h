// The world the game runs in. The game's managers are static classes (the wallet, saved data)
// that need the engine's services without an object of their own; they reach the world here.
// The game root sets it at its creation; tests set it for a bare world.
#pragma once

#include "platform/engine.h"

namespace game {

struct GameContext {
  static inline engine::World* world = nullptr;
};

inline engine::World& World() { return *GameContext::world; }

// Reads an int from the store; a missing key is first created with `value` and flushed.
inline int GetOrCreateInt(const char* key, int value) {
  auto& p = World().prefs();
  if (!p.hasKey(key)) {
    p.setInt(key, value);
    p.flush();
  }
  return p.getInt(key);
}

}  // namespace game

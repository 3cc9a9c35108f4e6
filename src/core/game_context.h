// The world the game runs in. The game's managers are static classes (the wallet, saved data)
// that need the engine's services without an object of their own; they reach the world here.
// The game root sets it at its creation; tests set it for a bare world.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/engine.h"
#include "platform/game_static.h"

namespace game {

struct GameContext {
  static inline engine::GameStatic<engine::World*> world{nullptr};
};

// The world, or a logic_error naming what is missing when the game has none: the game root sets
// it at its creation, app::startGame before the scene loads, and a new game resets it.
inline engine::World& World() {
  if (GameContext::world == nullptr)
    throw std::logic_error("game::World() was called with no world: no game is running (app::startGame sets it, "
                           "and so does the game root, M_Main, when it is created)");
  return *GameContext::world;
}

// Reads an int from the store; a missing key is first created with `value` and flushed.
inline int GetOrCreateInt(const char* key, int value) {
  auto& p = World().prefs();
  if (!p.hasKey(key)) {
    p.setInt(key, value);
    p.flush();
  }
  return p.getInt(key);
}

// The most money pieces one pile is rebuilt with at start. A pile grows by ten pieces a flight,
// so this is days of play left uncollected; a damaged save with a huge count would otherwise
// clone pieces at start until the game runs out of memory.
inline constexpr int kMaxPilePieces = 10000;

// The saved piece count of a money pile under `key` (created as 0 when missing), as the pile is
// rebuilt: a count outside 0..kMaxPilePieces is used clamped, with a log line naming the key.
inline int SavedPileCount(const std::string& key) {
  const int saved = GetOrCreateInt(key.c_str(), 0);
  const int used = saved < 0 ? 0 : (saved > kMaxPilePieces ? kMaxPilePieces : saved);
  if (used != saved)
    World().log().write("save: " + key + " = " + std::to_string(saved) + " pieces is out of range; the pile gets " +
                        std::to_string(used));
  return used;
}

}  // namespace game

#include "unlocking/player_start.h"

#include "core/game_context.h"
#include "player/floor_area.h"
#include "unlocking/new_trigger.h"

namespace game {

namespace {

// A zone with a price whose saved remaining cost is gone: the player paid it. Free zones (the
// shops) and zones never seen have nothing saved that says so; nothing is written here.
bool holdsPaidZone(const engine::GameObject& o) {
  if (const auto* z = o.getComponent<NewTrigger>(); z && z->needMaxNum > 0) {
    const auto& prefs = World().prefs();
    if (prefs.hasKey(z->SaveKey()) && prefs.getInt(z->SaveKey()) <= 0) return true;
  }
  for (std::size_t i = 0; i < o.childCount(); ++i)
    if (holdsPaidZone(*o.child(i))) return true;
  return false;
}

}  // namespace

engine::GameObject* PlayerStart::Spot() const {
  engine::GameObject* found = nullptr;
  for (const auto& s : spots)
    if (s && s->parent() && holdsPaidZone(*s->parent())) found = s.get();
  return found;
}

void PlayerStart::onCreate() {
  if (engine::GameObject* spot = Spot()) gameObject().setPosition(spot->position());
}

void PlayerStart::Register(engine::ComponentRegistry& r) {
  r.add<PlayerStart>("PlayerStart")
      .field("spots", &PlayerStart::spots)
      .check([](const PlayerStart& p, engine::LayoutCheck& out) {
        // Every pad, station and stand of the level, and every spot, can be walked to from here.
        const engine::GameObject* root = &p.gameObject();
        while (root->parent() && !root->parent()->name().empty()) root = root->parent();  // up to the level's root
        std::vector<const engine::GameObject*> spots;
        for (const auto& s : p.spots) spots.push_back(s.get());
        FloorArea::CheckReach(*root, p.gameObject().position(), spots, out);
      });
}

}  // namespace game

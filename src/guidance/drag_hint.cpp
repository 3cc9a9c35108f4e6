#include "guidance/drag_hint.h"

#include "player/player_move.h"
#include "platform/world.h"
#include "unlocking/new_trigger.h"

namespace game {

namespace {
constexpr float kWalked = 0.3f;  // units from where the hint came up: the player has walked
}  // namespace

void DragHint::onCreate() {
  // Only the saved cost tells whether this is a first start; the hint reads it and writes nothing.
  // A player who has come on from another airport knows how to walk.
  const NewTrigger* z = zone.get();
  const auto& prefs = world().prefs();
  if ((z && prefs.hasKey(z->SaveKey()) && prefs.getInt(z->SaveKey()) <= 0) || (prefs.hasKey("Level") && prefs.getInt("Level") > 1))
    gameObject().setActive(false);
}

void DragHint::onFrame() {
  const PlayerMove* pm = PlayerMove::playerMove;
  if (!pm) return;
  const glm::vec3 at = pm->gameObject().position();
  if (!started) {
    started = true;
    from = at;
    return;
  }
  if (glm::distance(at, from) > kWalked) gameObject().setActive(false);
}

void DragHint::Register(engine::ComponentRegistry& r) {
  r.add<DragHint>("DragHint").field("zone", &DragHint::zone, engine::Required);
}

}  // namespace game

#include "core/register.h"

namespace game {

void registerGameComponents(engine::ComponentRegistry& registry) { (void)registry; }

}  // namespace game

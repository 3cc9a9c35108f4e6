/*
 * Initializes analytics before tagging anything, then tags once, guarded by a saved flag that
 * reads as 0 until set.
 */
#include "tools/ga_initializer.h"

#include "platform/world.h"

namespace game {

void GAInitializer::onFirstFrame() {
  auto& analytics = world().analytics();
  auto& prefs = world().prefs();
  analytics.initialize();
  if (prefs.getInt(FirstInitGAPrefKey, 0) != 0) return;
  analytics.setCustomDimension1("new_user_tag");
  prefs.setInt(FirstInitGAPrefKey, 1);
}

}  // namespace game

/*
 * Stops game time before asking for the capture, so a failed screenshot still pauses.
 */
#include "tools/screen_shot.h"

#include "core/m_getinput.h"
#include "platform/world.h"

namespace game {

void ScreenShot::onFrame() {
  if (!open || !world().config().developerKeys || !world().input().keyDown("P")) return;
  world().setTimeScale(0.0f);
  M_GetInput::TakeScreenshot();
}

}  // namespace game

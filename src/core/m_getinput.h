// Developer keys, polled once a frame by the game root: C grants 1000 coins, P pauses the game
// and takes a screenshot, O resumes at the speed P paused. Off when the world's config says so
// (a web page not opened with ?dev).
#pragma once

#include <filesystem>
#include <string>

#include "platform/game_static.h"

namespace game {

class M_GetInput {
 public:
  static void UpdateInput();
  // Saves a PNG of the screen into the screenshot folder and logs where it went.
  static void TakeScreenshot();
  static std::string SizeText();
  static std::filesystem::path ScreenshotFolder();
  // The folder for a data path: a trailing "/Assets" becomes "/<product>_Screenshot/<size>";
  // any other path is used unchanged.
  static std::filesystem::path ScreenshotFolderFor(std::string dataPath, const std::string& product,
                                                   const std::string& size);

 private:
  // What O restores before P was ever pressed: normal speed.
  static inline engine::GameStatic<float> savedTimeScale{1.0f};
};

}  // namespace game

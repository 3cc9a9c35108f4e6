/*
 * Runs the developer keys and takes screenshots, for its own key and for ScreenShot. UpdateInput
 * polls the keys on each call. TakeScreenshot makes a folder for the current screen size, names
 * the file by that size and a random id, then requests the capture.
 */
#include "tools/m_getinput.h"

#include <cstdio>

#include "core/game_context.h"
#include "core/m_coin.h"

namespace game {

namespace {

std::string newGuid() {
  auto& r = World().random();
  // Holds 36 characters and the terminating null.
  char buf[37];
  unsigned b[16];
  for (auto& x : b) x = static_cast<unsigned>(r.range(0, 256));
  // The low four bits stay random: 0xAB becomes 0x4B.
  b[6] = (b[6] & 0x0F) | 0x40;  // version 4
  b[8] = (b[8] & 0x3F) | 0x80;  // RFC 4122 variant
  std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x", b[0], b[1],
                b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]);
  return buf;
}

}  // namespace

void M_GetInput::UpdateInput() {
  auto& w = World();
  if (w.input().keyDown("C")) M_Coin::GetCoin(1000);
  if (w.input().keyDown("P")) {
    // Read before the pause overwrites it; O sets the speed back to this value.
    savedTimeScale = w.timeScale();
    w.setTimeScale(0.0f);
    TakeScreenshot();
  }
  if (w.input().keyDown("O")) w.setTimeScale(savedTimeScale);
}

std::string M_GetInput::SizeText() {
  const auto s = World().screenSize();
  return std::to_string(s.x) + "x" + std::to_string(s.y);
}

std::filesystem::path M_GetInput::ScreenshotFolder() {
  // The application's data path is "<data folder>/Assets"; its "/Assets" part becomes
  // "/<product>_Screenshot/<size>", so screenshots sit in a folder of their own beside the saves.
  std::string data = (World().config().dataDir / "Assets").string();
  const std::string product = World().config().productName;
  const auto at = data.find("/Assets");
  // 7 is the length of "/Assets": "/data/Assets" with product Game at 800x600 gives
  // "/data/Game_Screenshot/800x600". Without a match the path stays as it is.
  if (at != std::string::npos) data.replace(at, 7, "/" + product + "_Screenshot/" + SizeText());
  return data;
}

void M_GetInput::TakeScreenshot() {
  auto& files = World().files();
  const auto folder = ScreenshotFolder();
  const std::string name = SizeText() + "_" + newGuid() + ".png";
  if (!files.createFolders(folder)) return;
  // Listed before the capture is requested, hence the + 1 in the log.
  const auto list = files.listFiles(folder, false);
  if (!list) return;
  World().capture().requestCapture(folder / name);
  World().log().write("***截图成功:" + name + "  |***存放路径" + folder.string() + "  |***该尺寸数量" +
                      std::to_string(list->size() + 1));
}

}  // namespace game

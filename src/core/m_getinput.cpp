#include "core/m_getinput.h"

#include "core/game_context.h"
#include "core/m_coin.h"

namespace game {

void M_GetInput::UpdateInput() {
  auto& w = World();
  if (!w.config().developerKeys) return;
  if (w.input().keyDown("C")) M_Coin::GetCoin(1000);
  if (w.input().keyDown("P")) {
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
  // The application's data path is "<data folder>/Assets"; its trailing "/Assets" becomes
  // "/<product>_Screenshot/<size>", so screenshots sit in a folder of their own beside the saves.
  // An "/Assets" further up the data folder's own path stays as it is.
  return ScreenshotFolderFor((World().config().dataDir / "Assets").string(), World().config().productName,
                             SizeText());
}

std::filesystem::path M_GetInput::ScreenshotFolderFor(std::string dataPath, const std::string& product,
                                                      const std::string& size) {
  static constexpr std::string_view kAssets = "/Assets";
  if (dataPath.ends_with(kAssets))
    dataPath.replace(dataPath.size() - kAssets.size(), kAssets.size(), "/" + product + "_Screenshot/" + size);
  return dataPath;
}

void M_GetInput::TakeScreenshot() {
  auto& files = World().files();
  const auto folder = ScreenshotFolder();
  const std::string name = SizeText() + "_" + engine::newGuid() + ".png";
  if (!files.createFolders(folder)) return;
  const auto list = files.listFiles(folder, false);
  if (!list) return;
  World().capture().requestCapture(folder / name);
  World().log().write("***截图成功:" + name + "  |***存放路径" + folder.string() + "  |***该尺寸数量" +
                      std::to_string(list->size() + 1));
}

}  // namespace game

// The layers, read off the #include lines of src/: the engine layer knows no game, the game
// knows no renderer, synthesiser or window system, the renderer and the synthesiser know no
// game, and the game folders build on each other in one order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/game_folders.h"

namespace {

namespace fs = std::filesystem;


struct Include {
  std::string file;    // "core/m_main.cpp"
  std::string folder;  // "core"
  std::string target;  // "core/m_getinput.h" or "<SDL.h>"
};

std::vector<Include> includesOfSources() {
  std::vector<Include> out;
  const fs::path src = fs::path(AIRPORT_SOURCE_DIR) / "src";
  const std::regex line(R"(^\s*#\s*include\s*([<"][^>"]+[>"]))");
  for (const auto& e : fs::recursive_directory_iterator(src)) {
    if (!e.is_regular_file()) continue;
    const auto ext = e.path().extension();
    if (ext != ".h" && ext != ".cpp") continue;
    const std::string rel = fs::relative(e.path(), src).generic_string();
    const std::string folder = rel.substr(0, rel.find('/'));
    std::ifstream in(e.path());
    std::string text;
    std::smatch m;
    while (std::getline(in, text)) {
      if (!std::regex_search(text, m, line)) continue;
      std::string target = m[1];
      if (target.front() == '"') target = target.substr(1, target.size() - 2);
      out.push_back({rel, folder, target});
    }
  }
  return out;
}

std::string folderOf(const std::string& target) {
  const auto slash = target.find('/');
  return slash == std::string::npos ? "" : target.substr(0, slash);
}

bool isWindowSystem(const std::string& target) {
  return target.rfind("<SDL", 0) == 0 || target.rfind("<GL", 0) == 0 || target.rfind("<GLES", 0) == 0 ||
         target.rfind("<EGL", 0) == 0 || target.rfind("<emscripten", 0) == 0 || target.rfind("<AL/", 0) == 0;
}

// The game folders in the one order they build on: each includes only folders before it. The
// core holds the game root, the wallet, the HUD, the upgrade level table and the developer keys;
// tools the start-up switches, settings and analytics; then the player, the fuel, the passengers,
// the flights, the unlock zones, the shops, and last the guidance, which reads all of them.
const std::vector<std::string> kGameFolderOrder = {"core",    "tools",     "player",   "logistics", "passengers",
                                                   "flights", "unlocking", "upgrades", "guidance"};

TEST(Layers, every_include_keeps_to_its_layer) {
  const auto folders = test::gameFolders();
  const std::set<std::string> kGameFolders(folders.begin(), folders.end());
  ASSERT_TRUE(kGameFolders.count("core"));
  EXPECT_EQ(std::set<std::string>(kGameFolderOrder.begin(), kGameFolderOrder.end()), kGameFolders)
      << "every game folder takes its place in kGameFolderOrder";
  auto place = [&](const std::string& folder) {
    return std::find(kGameFolderOrder.begin(), kGameFolderOrder.end(), folder) - kGameFolderOrder.begin();
  };
  const auto includes = includesOfSources();
  ASSERT_GT(includes.size(), 100u) << "the source tree was not found under " << AIRPORT_SOURCE_DIR;
  for (const auto& i : includes) {
    const std::string to = folderOf(i.target);
    SCOPED_TRACE(i.file + " includes " + i.target);
    if (i.folder == "platform") {
      EXPECT_FALSE(kGameFolders.count(to) || to == "app" || to == "render" || to == "audio" || to == "host")
          << "the engine layer knows no game";
    }
    if (i.folder == "render") {
      EXPECT_FALSE(kGameFolders.count(to) || to == "app" || to == "host")
          << "the renderer draws the scene, never the game";
    }
    if (i.folder == "audio") {
      EXPECT_FALSE(kGameFolders.count(to) || to == "app" || to == "render" || to == "host" || isWindowSystem(i.target))
          << "the synthesiser makes sounds, it knows no game, window or device";
    }
    // The names of the sounds are the one thing of the synthesiser's the game knows: what it
    // asks the audio service to play.
    if (kGameFolders.count(i.folder) && i.target != "audio/sound_names.h") {
      EXPECT_FALSE(to == "render" || to == "app" || to == "audio" || to == "host" || isWindowSystem(i.target))
          << "game code reaches the engine only through platform/";
    }
    if (i.folder == "host") {
      EXPECT_FALSE(kGameFolders.count(to) || to == "app") << "a host gathers events and presents, it knows no game";
    }
    if (kGameFolders.count(i.folder) && kGameFolders.count(to)) {
      EXPECT_LE(place(to), place(i.folder))
          << i.folder << " comes before " << to << " in kGameFolderOrder: reach it through a callback, an event or a "
          << "type moved down (as core/wing_flights.h is), not an include";
    }
  }
}

// A new game starts every game static over because each is declared an engine::GameStatic (with
// its initial value); a plain mutable static would outlive the game it belongs to.
TEST(Layers, every_mutable_static_of_the_game_resets_with_a_new_game) {
  const std::regex declaration(R"(\bstatic\s+(inline\s+)?(thread_local\s+)?([^;]*);)");
  int statics = 0;
  for (const auto& folder : test::gameFolders()) {
    for (const auto& e : fs::directory_iterator(fs::path(AIRPORT_SOURCE_DIR) / "src" / folder)) {
      std::ifstream in(e.path());
      std::string text;
      int lineNo = 0;
      while (std::getline(in, text)) {
        ++lineNo;
        text = text.substr(0, text.find("//"));
        std::smatch m;
        if (!std::regex_search(text, m, declaration)) continue;
        const std::string rest = m[3];
        if (rest.rfind("constexpr", 0) == 0 || rest.rfind("const ", 0) == 0 || rest.rfind("constinit const", 0) == 0) continue;
        // A function: its parameter list comes before any initialiser.
        const auto paren = rest.find('(');
        const auto init = rest.find_first_of("={");
        if (paren != std::string::npos && (init == std::string::npos || paren < init)) continue;
        ++statics;
        EXPECT_TRUE(rest.starts_with("engine::GameStatic<"))
            << folder << "/" << e.path().filename().string() << ":" << lineNo << ": " << text
            << "\n  declare it engine::GameStatic<T> name{initial} (platform/game_static.h), so a new game resets it";
      }
    }
  }
  EXPECT_GT(statics, 20) << "the game's statics were not found";
}

}  // namespace

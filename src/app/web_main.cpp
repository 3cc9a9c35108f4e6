// The web page's program: the game started the way every host starts it, on the save folder
// and storage the page provides (host/web.cpp does the rest).
#include "app/game_start.h"
#include "core/m_coin.h"
#include "host/web.h"

int main() {
  return host::runPage([](const host::PageSetup& page, std::string& error) {
    app::GameConfig config;
    config.resourceDir = page.resourceDir;
    config.dataDir = page.saveDir;
    config.storage = page.storage;
    config.developerKeys = page.developer;
    config.systemWallClock = true;  // time away counts on the phone too
    auto world = app::startGame(config, error);
    // The first purchase is progress worth keeping: from then on the browser is asked not to
    // clear the saves when it runs short of space.
    if (world) {
      game::M_Coin::listener = [](int change) {
        if (change < 0) host::keepSavesForGood();
      };
    }
    return world;
  });
}

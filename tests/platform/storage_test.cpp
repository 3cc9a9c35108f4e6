#include "platform/storage.h"

#include <gtest/gtest.h>

#include "platform/log.h"
#include "platform/world.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::readBytes;
using test_support::ScratchFolder;
using test_support::writeBytes;

// The browser side of the web storage: each copy of the save folder into "IndexedDB" (a second
// folder) runs until the test finishes it, as the browser's asynchronous copy does.
struct Browser {
  explicit Browser(fs::path saves) : saves(std::move(saves)) {}
  // The files are read when the copy starts, so a write made while it runs is missing from the
  // snapshot and needs a copy of its own.
  void start() {
    ++running;
    snapshot.clear();
    for (const auto& e : fs::recursive_directory_iterator(saves)) {
      if (e.is_regular_file()) snapshot.emplace_back(fs::relative(e.path(), saves), readBytes(e.path()));
    }
  }
  void finish(bool ok, const std::string& why = {}) {
    // Fails both when no copy is running and when two were started at once.
    ASSERT_EQ(running, 1);
    // The counter and `kept` have to be settled before syncDone(), which can call start() again
    // from inside. That call raises `running` and overwrites `snapshot`, so doing this afterwards
    // would lose track of the new copy and keep the wrong files.
    running = 0;
    if (ok) kept = snapshot;
    storage.syncDone(ok, why);
  }
  // The page is closed and opened again: memory is gone, the folder comes back from IndexedDB.
  void reload() {
    fs::remove_all(saves);
    fs::create_directories(saves);
    for (const auto& [name, bytes] : kept) {
      fs::create_directories((saves / name).parent_path());
      writeBytes(saves / name, bytes);
    }
  }

  fs::path saves;
  int running = 0;
  std::vector<std::pair<fs::path, std::string>> snapshot, kept;
  engine::Log log;
  // Comes after `log` because it takes its address and members are built in order of declaration.
  // The callback holds `this`, so a Browser has to stay where it was created.
  engine::WebStorage storage{[this] { start(); }, &log};
};

TEST(WebStorage, replaces_whole_files_and_reports_failures_with_the_path) {
  ScratchFolder dir;
  engine::WebStorage web{[] {}};
  const fs::path target = dir / "save.json";
  std::string error;
  ASSERT_TRUE(web.replaceFile(target, "first", &error)) << error;
  ASSERT_TRUE(web.replaceFile(target, std::string(100000, 'x'), &error)) << error;
  EXPECT_EQ(readBytes(target), std::string(100000, 'x'));
  // An empty text after 100000 characters shows that nothing of the longer content stays behind.
  ASSERT_TRUE(web.replaceFile(target, "", &error)) << error;
  EXPECT_EQ(readBytes(target), "");

  fs::create_directory(dir / "taken");
  // Two ways to fail: the target is a folder, or its parent folder does not exist.
  for (const fs::path& bad : {dir / "taken", dir / "missing" / "save.json"}) {
    EXPECT_FALSE(web.replaceFile(bad, "new", &error));
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    EXPECT_FALSE(web.replaceFile(bad, "new", nullptr)) << "no error slot is fine";
  }
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"save.json", "taken"})) << "no temp file left behind";
}

TEST(WebStorage, copies_run_one_at_a_time_and_commits_during_one_make_exactly_one_more) {
  ScratchFolder dir;
  Browser browser(dir.path());
  std::string error;
  EXPECT_TRUE(browser.storage.commit(&error));
  EXPECT_EQ(browser.storage.syncsStarted(), 1);
  // These three commits arrive while the first copy runs. They start nothing now and share a
  // single second copy once it ends.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(browser.storage.commit(&error));
  EXPECT_EQ(browser.storage.syncsStarted(), 1) << "never two copies at once";
  EXPECT_FALSE(browser.storage.settled());

  browser.finish(true);
  EXPECT_EQ(browser.storage.syncsStarted(), 2) << "the writes made during the copy get one of their own";
  browser.finish(true);
  EXPECT_EQ(browser.storage.syncsStarted(), 2);
  EXPECT_TRUE(browser.storage.settled());
  EXPECT_TRUE(browser.log.lines().empty());
}

TEST(WebStorage, a_failed_copy_keeps_the_store_dirty_until_a_copy_goes_through) {
  ScratchFolder dir;
  Browser browser(dir.path());
  engine::Log log;
  engine::PrefsStore store;
  store.open(dir / "prefs.json", log, browser.storage);
  store.setInt("Coin", 10);
  ASSERT_TRUE(store.flush());
  browser.finish(false, "QuotaExceededError");
  EXPECT_EQ(browser.log.lines().size(), 1u);
  EXPECT_NE(browser.log.lines()[0].find("QuotaExceededError"), std::string::npos);

  // The next flush hears of it: the store stays dirty and its timer tries again later.
  store.setInt("Coin", 20);
  // False reports the earlier failed copy, although this flush also starts a new one.
  EXPECT_FALSE(store.flush());
  EXPECT_TRUE(store.dirty());
  ASSERT_FALSE(log.lines().empty());
  EXPECT_NE(log.lines().back().find("QuotaExceededError"), std::string::npos) << log.lines().back();
  EXPECT_EQ(browser.running, 1) << "and a new copy is on its way";
  browser.finish(true);

  // A full auto-flush interval in one tick makes the store flush again. The copy finished just
  // before succeeded, so this time the flush clears the dirty mark.
  store.tick(store.autoFlushSeconds());
  EXPECT_FALSE(store.dirty());
  browser.finish(true);
  EXPECT_TRUE(browser.storage.settled());
}

TEST(WebStorage, a_reload_keeps_every_coin_and_every_save_file) {
  ScratchFolder dir;
  Browser browser(dir.path());
  engine::WorldConfig config;
  config.dataDir = dir.path();
  // The world gets a plain pointer, so the browser is declared first and outlives both worlds.
  config.storage = &browser.storage;
  {
    engine::World world(config);
    world.prefs().setInt("Coin", 1234);
    ASSERT_TRUE(world.files().writeText("normal0.json", "{\"wing\":1}"));
    browser.finish(true);  // the save file's copy
    world.suspend();       // the page is hidden
    browser.finish(true);
    // Whatever happens to the folder as this world goes away, `kept` changes only in finish(), so
    // the reload brings back 1234 and not 5.
    world.prefs().setInt("Coin", 5);  // never flushed: the tab was killed first
  }
  browser.reload();
  engine::World world(config);
  EXPECT_EQ(world.prefs().getInt("Coin"), 1234);
  EXPECT_EQ(world.files().readText("normal0.json"), "{\"wing\":1}");
}

}  // namespace

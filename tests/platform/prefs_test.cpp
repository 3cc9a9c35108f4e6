/*
 * Checks PrefsStore, which keeps typed values in memory and, on flush, writes them as JSON to a
 * main file and a backup. open loads the main file or falls back to the backup, moves unusable
 * files aside and returns which source it used; what it has to report goes to a log that the tests
 * search. The PrefsOn fixture supplies the folder, the log and the storage. Many tests play
 * successive runs of a program by opening one store after another on the same folder.
 */
#include "platform/prefs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <limits>

#include <nlohmann/json.hpp>

#include "platform/log.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::PrefsStore;
using test_support::readBytes;
using test_support::ScratchFolder;
using test_support::writeBytes;

// Every test runs on both storages: POSIX files, and the web page's, with a browser that
// finishes each copy to its storage at once.
enum class On { Posix, Web };

// Common base of the suites. The parameter interface is left to the derived classes, because the
// parameter is a plain On in one suite and a tuple in the others; on() hides that difference.
class PrefsOn : public ::testing::Test {
 protected:
  virtual On on() const = 0;
  engine::Storage& storage() { return on() == On::Posix ? engine::posixStorage() : web; }

  void TearDown() override {
    // This also runs for the POSIX tests, where the unused web storage has nothing pending.
    EXPECT_TRUE(web.settled()) << "every save reached the browser's storage";
  }

  fs::path file() const { return dir / "prefs.json"; }
  fs::path bak() const { return dir / "prefs.json.bak"; }
  // Copies are numbered from 1, so the first bad main file becomes prefs.json.corrupt-1.
  fs::path aside(int n) const { return dir / ("prefs.json.corrupt-" + std::to_string(n)); }

  // A store saved to disk with the given coins, as a previous run would have left it.
  void saveCoins(int coins) {
    // A separate log, so that messages from this earlier run do not mix with those the test looks
    // for.
    engine::Log quiet;
    PrefsStore store;
    store.open(file(), quiet, storage());
    store.setInt("Coin", coins);
    // A failed ASSERT leaves this helper but not the test that called it, which goes on.
    ASSERT_TRUE(store.flush());
  }

  // Searches every line so far, so a message from an earlier store in the same test counts as
  // well.
  bool logHas(const std::string& part) const {
    for (const auto& line : log.lines()) {
      if (line.find(part) != std::string::npos) return true;
    }
    return false;
  }
  std::string logText() const {
    std::string out;
    for (const auto& line : log.lines()) out += line + "\n";
    return out;
  }

  ScratchFolder dir;
  engine::Log log;
  // The callback reports success straight back to web, so no copy is left waiting between two
  // steps of a test.
  engine::WebStorage web{[this] { web.syncDone(true); }};
};

std::string onName(On on) { return on == On::Posix ? "posix" : "web"; }
// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter by name.
void PrintTo(On on, std::ostream* os) { *os << onName(on); }

class Prefs : public PrefsOn, public ::testing::WithParamInterface<On> {
 protected:
  On on() const override { return GetParam(); }
};

TEST_P(Prefs, a_new_store_reads_what_the_old_one_flushed) {
  {
    // This store ends with the block, so the next one can know only what reached the disk.
    PrefsStore store;
    EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Empty);
    store.setInt("Coin", 1000);
    store.setInt("min", std::numeric_limits<int>::min());
    store.setInt("max", std::numeric_limits<int>::max());
    store.setFloat("volume", 0.1f);
    store.setFloat("tiny", -1.5e-30f);
    // Quotes have to be escaped in JSON, and the bytes beyond ASCII have to come back unchanged.
    store.setString("name", "new_user_tag \"quoted\" \xE6\x88\x90");
    store.setString("", "empty key");
    ASSERT_TRUE(store.flush());
    EXPECT_FALSE(store.dirty());
  }
  EXPECT_EQ(readBytes(file()), readBytes(bak())) << "the backup is a full copy";

  PrefsStore again;
  EXPECT_EQ(again.open(file(), log, storage()), PrefsStore::Source::Main);
  EXPECT_EQ(again.getInt("Coin"), 1000);
  EXPECT_EQ(again.getInt("min"), std::numeric_limits<int>::min());
  EXPECT_EQ(again.getInt("max"), std::numeric_limits<int>::max());
  EXPECT_EQ(again.getFloat("volume"), 0.1f);
  EXPECT_EQ(again.getFloat("tiny"), -1.5e-30f);
  EXPECT_EQ(again.getString("name"), "new_user_tag \"quoted\" \xE6\x88\x90");
  EXPECT_EQ(again.getString(""), "empty key");
  // Loaded values match the file, so open leaves nothing to flush.
  EXPECT_FALSE(again.dirty());
  EXPECT_TRUE(log.lines().empty()) << logText();

  // The file is the documented JSON shape, readable by people.
  const std::string text = readBytes(file());
  EXPECT_NE(text.find("\"version\": 1"), std::string::npos) << text;
  // The float is written as 0.1 and not as 0.10000000149011612, its value when widened to a
  // double.
  EXPECT_NE(text.find("\"volume\": 0.1\n"), std::string::npos) << text;
}

TEST_P(Prefs, every_value_written_reads_back_to_the_bit) {
  using F = std::numeric_limits<float>;
  // The ends of the range, subnormal values and both zeros. 16777217 has no float of its own: the
  // literal is already rounded to 16777216, and that is what must come back.
  const float floats[] = {F::max(), -F::max(), F::min(), -F::min(), F::denorm_min(), -F::denorm_min(),
                          std::nextafter(F::min(), 0.0f), std::nextafter(F::max(), 0.0f), -0.0f, 0.0f,
                          0.1f, 1.0f / 3.0f, 16777217.0f, 3.4028233e38f, 1e-45f, 9.999999e-39f};
  const int ints[] = {std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), -1, 0};
  const std::string strings[] = {"", "\x01\x1f control", "\xF0\x9F\x9B\xAB plane", "line\nbreak\t\"\\"};
  {
    PrefsStore store;
    store.open(file(), log, storage());
    for (std::size_t i = 0; i < std::size(floats); ++i) store.setFloat("f" + std::to_string(i), floats[i]);
    for (std::size_t i = 0; i < std::size(ints); ++i) store.setInt("i" + std::to_string(i), ints[i]);
    for (std::size_t i = 0; i < std::size(strings); ++i) store.setString("s" + std::to_string(i), strings[i]);
    ASSERT_TRUE(store.flush());
  }
  PrefsStore again;
  ASSERT_EQ(again.open(file(), log, storage()), PrefsStore::Source::Main) << logText();
  for (std::size_t i = 0; i < std::size(floats); ++i) {
    // No value in the list is 42, so a key that went missing cannot pass for one that was read.
    const float back = again.getFloat("f" + std::to_string(i), 42.0f);
    // The bytes are compared because -0.0f == 0.0f is true and would hide a lost sign.
    EXPECT_EQ(std::memcmp(&back, &floats[i], sizeof back), 0) << floats[i] << " read back as " << back;
  }
  for (std::size_t i = 0; i < std::size(ints); ++i) EXPECT_EQ(again.getInt("i" + std::to_string(i), 42), ints[i]);
  for (std::size_t i = 0; i < std::size(strings); ++i) EXPECT_EQ(again.getString("s" + std::to_string(i)), strings[i]);
  EXPECT_TRUE(log.lines().empty()) << logText();
}

TEST_P(Prefs, the_short_form_of_the_largest_float_that_older_saves_hold_still_loads) {
  // Read as a double, 3.4028235e+38 lies slightly above the largest float, about 3.40282347e+38. A
  // plain range check on the double would refuse it; it has to round to the largest float instead.
  writeBytes(file(), R"({"version":1,"floats":{"big":3.4028235e+38,"low":-3.4028235e+38}})");
  PrefsStore store;
  ASSERT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Main) << logText();
  EXPECT_EQ(store.getFloat("big"), std::numeric_limits<float>::max());
  EXPECT_EQ(store.getFloat("low"), -std::numeric_limits<float>::max());
}

TEST_P(Prefs, a_value_of_another_type_is_logged_when_read_and_kept_aside_when_replaced) {
  writeBytes(file(), R"({"version":1,"floats":{"Coin":5.5},"ints":{"Level":3}})");
  {
    PrefsStore store;
    ASSERT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Main);
    // Coin is there, but as a float, so the int read gives the default passed in and does not turn
    // 5.5 into 5.
    EXPECT_EQ(store.getInt("Coin", 1000), 1000);
    EXPECT_EQ(store.getInt("Coin", 1000), 1000);
    EXPECT_EQ(log.lines().size(), 1u) << "logged once per key: " << logText();
    EXPECT_TRUE(logHas("\"Coin\" holds a float (5.5), read as an int")) << logText();
    // The int takes over the key and the float moves to the aside values, where the reopened store
    // still finds 5.5.
    store.setInt("Coin", 1010);
    EXPECT_TRUE(logHas("\"Coin\" held a float (5.5), now an int")) << logText();
    ASSERT_TRUE(store.flush());
  }
  PrefsStore again;
  ASSERT_EQ(again.open(file(), log, storage()), PrefsStore::Source::Main) << logText();
  EXPECT_EQ(again.getInt("Coin"), 1010);
  EXPECT_EQ(again.getInt("Level"), 3);
  ASSERT_EQ(again.aside().count("Coin"), 1u);
  EXPECT_EQ(std::get<float>(again.aside().at("Coin")), 5.5f);
  EXPECT_NE(readBytes(file()).find("\"aside\""), std::string::npos);
}

TEST_P(Prefs, text_that_json_cannot_hold_is_refused) {
  PrefsStore store;
  store.open(file(), log, storage());
  store.setString("name", "ok");
  // The refused write leaves the earlier "ok" in place.
  store.setString("name", "\xff\xfe broken");
  // Here the key is the invalid part: its one byte opens a two-byte UTF-8 sequence that does not
  // go on. The key is not created, so one key remains.
  store.setInt("\xc3", 1);
  EXPECT_EQ(store.getString("name"), "ok");
  EXPECT_EQ(store.keys().size(), 1u);
  EXPECT_TRUE(logHas("not valid UTF-8")) << logText();
}

TEST_P(Prefs, temporary_files_left_by_a_cut_short_write_are_removed_at_open) {
  saveCoins(500);
  // These three names start with a dot and the name of one of the store's files, so they go,
  // whatever they contain. notes.tmp-keepme also contains .tmp- but lacks that start, so it has to
  // stay.
  writeBytes(dir / ".prefs.json.tmp-a1B2c3", "{\"version\":1,\"ints\":{\"Coin\":");
  writeBytes(dir / ".prefs.json.bak.tmp-Zz9yY8", "");
  writeBytes(dir / ".prefs.json.tmp-web", "");
  writeBytes(dir / "notes.tmp-keepme", "not ours");
  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Main);
  EXPECT_EQ(store.getInt("Coin"), 500);
  EXPECT_EQ(dir.names(), (std::vector<std::string>{"notes.tmp-keepme", "prefs.json", "prefs.json.bak"}));
  EXPECT_TRUE(logHas(".prefs.json.tmp-a1B2c3")) << logText();
}

TEST_P(Prefs, reading_a_key_as_another_type_gives_the_default) {
  // The store is not opened here: typed reads and writes work on memory alone.
  PrefsStore store;
  store.setInt("n", 5);
  store.setFloat("f", 2.5f);
  store.setString("s", "text");

  EXPECT_TRUE(store.hasKey("n"));
  EXPECT_FALSE(store.hasKey("missing"));
  EXPECT_EQ(store.getFloat("n", -1.0f), -1.0f);
  EXPECT_EQ(store.getString("n", "def"), "def");
  EXPECT_EQ(store.getInt("f", 7), 7);
  // Without a second argument the default of an int is 0.
  EXPECT_EQ(store.getInt("s"), 0);
  EXPECT_EQ(store.getInt("missing", 42), 42);

  // A write replaces the type too: one key, one value.
  store.setString("n", "now text");
  // The old 5 is not kept beside the text, so the int read falls back to its default.
  EXPECT_EQ(store.getInt("n", -1), -1);
  EXPECT_EQ(store.getString("n"), "now text");
}

TEST_P(Prefs, entries_list_every_key_with_its_typed_value) {
  PrefsStore store;
  store.setString("b", "two");
  store.setInt("a", 1);
  store.setFloat("c", 3.5f);

  // Written as b, a, c and listed in key order.
  EXPECT_EQ(store.keys(), (std::vector<std::string>{"a", "b", "c"}));
  const auto& e = store.entries();
  ASSERT_EQ(e.size(), 3u);
  EXPECT_EQ(std::get<int>(e.at("a")), 1);
  EXPECT_EQ(std::get<std::string>(e.at("b")), "two");
  EXPECT_EQ(std::get<float>(e.at("c")), 3.5f);
}

TEST_P(Prefs, writes_reach_the_disk_only_when_flushed) {
  PrefsStore store;
  store.open(file(), log, storage());
  EXPECT_FALSE(store.dirty());

  store.setInt("Coin", 10);
  EXPECT_TRUE(store.dirty());
  // Neither open nor a write creates the file.
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(store.getInt("Coin"), 10) << "reads come from memory at once";

  ASSERT_TRUE(store.flush());
  EXPECT_FALSE(store.dirty());

  // Rewriting the same value changes nothing (the upgrade table rewrites all its keys).
  store.setInt("Coin", 10);
  EXPECT_FALSE(store.dirty());
  store.setInt("Coin", 11);
  EXPECT_TRUE(store.dirty());
}

TEST_P(Prefs, tick_flushes_once_the_interval_since_the_first_unflushed_write_has_passed) {
  PrefsStore store;
  store.open(file(), log, storage());
  // The sums below depend on this default of 3 seconds.
  ASSERT_EQ(store.autoFlushSeconds(), 3.0f);

  store.tick(10.0f);  // clean: time while clean does not count
  store.setInt("Coin", 1);
  store.tick(1.0f);
  store.setInt("Coin", 2);  // a later write does not push the deadline back
  store.tick(1.0f);
  store.tick(0.0f);
  store.tick(-5.0f);  // nonsense frame durations are ignored
  store.tick(0.9f);
  // 1 + 1 + 0 + 0.9 makes 2.9 seconds since the first write, with the negative step left out: just
  // short of 3. The next 0.1 completes the interval.
  EXPECT_TRUE(store.dirty());
  EXPECT_FALSE(fs::exists(file()));

  store.tick(0.1f);
  EXPECT_FALSE(store.dirty());
  // The file has the value at the time of the flush, although the write of 1 started the interval.
  EXPECT_EQ(readBytes(file()).find("\"Coin\": 2") != std::string::npos, true);

  // The next write starts a fresh interval.
  store.setInt("Coin", 3);
  store.tick(2.5f);
  EXPECT_TRUE(store.dirty());
  // 2.5 seconds alone were not enough; 2.5 + 0.5 reaches 3 again.
  store.tick(0.5f);
  EXPECT_FALSE(store.dirty());

  store.setAutoFlushSeconds(0.0f);  // every frame
  store.setInt("Coin", 4);
  // With an interval of 0 even a frame of no length is enough to flush.
  store.tick(0.0f);
  EXPECT_FALSE(store.dirty());
}

TEST_P(Prefs, delete_all_and_delete_key_reach_the_disk_too) {
  PrefsStore store;
  store.open(file(), log, storage());
  store.setInt("Coin", 5);
  store.setInt("Level", 2);
  store.setString("s", "x");
  ASSERT_TRUE(store.flush());

  store.deleteKey("Level");
  EXPECT_FALSE(store.hasKey("Level"));
  EXPECT_TRUE(store.dirty());
  ASSERT_TRUE(store.flush());
  store.deleteKey("Level");
  EXPECT_FALSE(store.dirty()) << "deleting a missing key changes nothing";

  store.deleteAll();
  EXPECT_TRUE(store.keys().empty());
  EXPECT_EQ(store.getInt("Coin", -1), -1);
  ASSERT_TRUE(store.flush());

  PrefsStore again;
  // An emptied store is saved as a valid file without keys, so the source is Main and not Empty.
  EXPECT_EQ(again.open(file(), log, storage()), PrefsStore::Source::Main);
  EXPECT_TRUE(again.keys().empty());
}

// The owner has to call flush, or let tick do it, before the store goes; writes still pending are
// dropped with it.
TEST_P(Prefs, destruction_does_not_flush) {
  {
    PrefsStore store;
    store.open(file(), log, storage());
    store.setInt("Coin", 1);
  }
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_FALSE(fs::exists(bak()));
}

TEST_P(Prefs, a_store_never_opened_stays_in_memory) {
  PrefsStore store;
  store.setInt("Coin", 1);
  // Without open there is no file to write, so flush reports success and clears the dirty state in
  // memory alone.
  EXPECT_TRUE(store.flush());
  EXPECT_FALSE(store.dirty());
  EXPECT_TRUE(dir.names().empty());
}

TEST_P(Prefs, non_finite_floats_are_refused_with_a_log_line) {
  PrefsStore store;
  store.open(file(), log, storage());
  store.setFloat("speed", 2.0f);
  // JSON has no number for NaN or infinity. Both writes are refused: speed keeps its 2 and other
  // is not created, so the file stays readable.
  store.setFloat("speed", std::numeric_limits<float>::quiet_NaN());
  store.setFloat("other", std::numeric_limits<float>::infinity());
  EXPECT_EQ(store.getFloat("speed"), 2.0f);
  EXPECT_FALSE(store.hasKey("other"));
  EXPECT_TRUE(logHas("\"speed\"")) << logText();
  ASSERT_TRUE(store.flush());

  PrefsStore again;
  EXPECT_EQ(again.open(file(), log, storage()), PrefsStore::Source::Main);
}

TEST_P(Prefs, a_missing_main_file_is_restored_from_the_backup) {
  saveCoins(500);
  // The backup stays, with the same content as the file removed here.
  fs::remove(file());

  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Backup);
  EXPECT_EQ(store.getInt("Coin"), 500);
  EXPECT_TRUE(logHas(bak().string())) << logText();
  EXPECT_TRUE(store.dirty()) << "the main file is put back at the next flush";
  ASSERT_TRUE(store.flush());
  EXPECT_EQ(readBytes(file()), readBytes(bak()));
}

// A first start, with neither file there, is normal and is not logged, unlike a missing main file
// beside an existing backup.
TEST_P(Prefs, nothing_on_disk_starts_empty_without_complaint) {
  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Empty);
  EXPECT_TRUE(store.keys().empty());
  EXPECT_FALSE(store.dirty());
  EXPECT_TRUE(log.lines().empty()) << logText();
}

// A main file that is unusable as a whole, as opposed to one with a single bad value in it.
struct BadFile {
  // Becomes the end of the test's name, so it may hold only letters, digits and underscores.
  const char* what;
  std::string bytes;
  const char* problem;  // part of the log line
};

// Runs each bad file on each storage; the tuple has the storage first, in the order given to
// Combine.
class PrefsCorrupt : public PrefsOn, public ::testing::WithParamInterface<std::tuple<On, BadFile>> {
 protected:
  On on() const override { return std::get<0>(GetParam()); }
  const BadFile& bad() const { return std::get<1>(GetParam()); }
};

TEST_P(PrefsCorrupt, is_logged_kept_aside_unchanged_and_the_backup_loaded) {
  saveCoins(500);
  const std::string bytes = bad().bytes;
  writeBytes(file(), bytes);

  PrefsStore store;
  // saveCoins wrote both files and only the main one was damaged since, so the 500 comes from the
  // backup.
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Backup);
  EXPECT_EQ(store.getInt("Coin"), 500);

  EXPECT_TRUE(logHas(fs::absolute(file()).string() + ": ")) << logText();
  EXPECT_TRUE(logHas(bad().problem)) << logText();
  EXPECT_TRUE(logHas(aside(1).string())) << logText();
  ASSERT_TRUE(fs::exists(aside(1)));
  EXPECT_EQ(readBytes(aside(1)), bytes) << "the bad file is kept byte for byte";
  EXPECT_FALSE(fs::exists(file())) << "nothing is written over it before a flush";

  // The flush puts a good main file back, and it must leave the copy set aside as it is.
  ASSERT_TRUE(store.flush());
  PrefsStore again;
  EXPECT_EQ(again.open(file(), log, storage()), PrefsStore::Source::Main);
  EXPECT_EQ(again.getInt("Coin"), 500);
  EXPECT_EQ(readBytes(aside(1)), bytes);
}

// The cases cover text that is not JSON, a wrong shape, a missing or different version, and input
// beyond the limits. The deep file nests 100000 lists and has to be refused with a message, where
// unbounded recursion could run out of stack. The large one has kMaxFileBytes characters in its
// string alone, so the JSON around them takes it over the limit.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsCorrupt,
    ::testing::Combine(::testing::Values(On::Posix, On::Web), ::testing::Values(
        BadFile{"garbage", "\x01\x02 not json at all \xff", "not valid JSON"},
        BadFile{"truncated", "{\"version\":1,\"ints\":{\"Coin\":12", "not valid JSON"},
        BadFile{"empty", "", "empty"},
        BadFile{"not_an_object", "[1, 2, 3]", "not a JSON object"},
        BadFile{"section_not_object", R"({"version":1,"ints":[1]})", R"("ints")"},
        BadFile{"no_version", R"({"ints":{}})", "\"version\""},
        BadFile{"future_version", R"({"version":2,"ints":{}})", "\"version\""},
        BadFile{"aside_other_not_an_object", R"({"version":1,"aside":{"other":1}})", "\"aside.other\""},
        BadFile{"deep_nesting", R"({"version":1,"ints":{"k":)" + std::string(100000, '[') + std::string(100000, ']') + "}}",
                "nested deeper than"},
        BadFile{"too_large", R"({"version":1,"strings":{"k":")" + std::string(PrefsStore::kMaxFileBytes, 'x') + "\"}}",
                "larger than the limit"},
        BadFile{"aside_not_an_object", R"({"version":1,"aside":[]})", "\"aside\""})),
    [](const auto& info) { return onName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).what; });

// One value a section cannot hold, among good ones: only its key is set aside.
struct BadValue {
  const char* what;
  const char* section;
  const char* text;  // the value as it stands in the file
};

class PrefsBadValue : public PrefsOn, public ::testing::WithParamInterface<std::tuple<On, BadValue>> {
 protected:
  On on() const override { return std::get<0>(GetParam()); }
  const BadValue& bad() const { return std::get<1>(GetParam()); }
};

TEST_P(PrefsBadValue, sets_that_key_alone_aside_and_keeps_every_other) {
  saveCoins(500);
  // The good content: at least one key in each known section, and a section "extra" that the store
  // does not know.
  const std::string bytes = std::string(R"({"version":1,"ints":{"Coin":700,"ori0":30},"floats":{"volume":0.5},)") +
                            R"("strings":{"name":"x"},"extra":{"kept":[1,2]}})";
  std::string withBad = bytes;
  const std::string section = std::string("\"") + bad().section + "\":{";
  // The bad pair goes in right after the opening brace of its section, as in
  // "ints":{"bad":1.5,"Coin":700. The comma after it needs another key to follow, and each of the
  // three sections has one.
  withBad.insert(withBad.find(section) + section.size(), std::string("\"bad\":") + bad().text + ",");
  writeBytes(file(), withBad);

  PrefsStore store;
  // One bad value does not condemn the file: the main file is used, with its 700, although a
  // backup with 500 exists.
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Main) << logText();
  EXPECT_FALSE(store.hasKey("bad"));
  EXPECT_EQ(store.getInt("Coin"), 700);
  EXPECT_EQ(store.getInt("ori0"), 30);
  EXPECT_EQ(store.getFloat("volume"), 0.5f);
  EXPECT_EQ(store.getString("name"), "x");
  EXPECT_TRUE(logHas("\"bad\" = ")) << logText();
  EXPECT_TRUE(logHas("\"extra\"")) << "the unknown section is logged: " << logText();
  EXPECT_FALSE(fs::exists(aside(1))) << "the file is not set aside";

  // The next flush writes the value into the aside section and the unknown section back.
  ASSERT_TRUE(store.flush());
  // Parsed directly and not through a store, so the layout on disk is checked and not just what a
  // store makes of it.
  const auto disk = nlohmann::json::parse(readBytes(file()));
  EXPECT_EQ(disk["extra"], nlohmann::json::parse(R"({"kept":[1,2]})"));
  ASSERT_TRUE(disk.contains("aside")) << disk.dump();
  EXPECT_TRUE(disk["aside"]["other"].contains("bad")) << disk.dump();
  PrefsStore again;
  EXPECT_EQ(again.open(file(), log, storage()), PrefsStore::Source::Main);
  // A second load must give the same aside values; otherwise they would be wrapped or escaped once
  // more with each save.
  EXPECT_EQ(again.asideOther(), store.asideOther());
  EXPECT_EQ(again.getInt("Coin"), 700);
  EXPECT_EQ(readBytes(file()), again.serialize()) << "reading it again changes nothing";
}

// 2147483648 is one more than the largest int, and 3.5e38 fits a double but not a float. NaN and
// -Infinity are not valid JSON, yet here they cost their own key and not the whole file.
INSTANTIATE_TEST_SUITE_P(
    Prefs, PrefsBadValue,
    ::testing::Combine(::testing::Values(On::Posix, On::Web), ::testing::Values(
        BadValue{"int_too_big", "ints", "2147483648"},
        BadValue{"int_with_fraction", "ints", "1.5"},
        BadValue{"int_as_text", "ints", "\"5000\""},
        BadValue{"null", "ints", "null"},
        BadValue{"list", "ints", "[5000]"},
        BadValue{"beyond_a_double", "ints", "1e400"},
        BadValue{"nan", "floats", "NaN"},
        BadValue{"infinity", "floats", "-Infinity"},
        BadValue{"float_beyond_float", "floats", "3.5e38"},
        BadValue{"float_as_text", "floats", "\"1\""},
        BadValue{"string_as_number", "strings", "1"})),
    [](const auto& info) { return onName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).what; });

TEST_P(Prefs, an_integral_float_among_the_ints_reads_as_that_int) {
  // Both numbers are whole and fit an int (-2e3 is -2000), so converting them loses nothing; 1.5
  // in the same section would be set aside.
  writeBytes(file(), R"({"version":1,"ints":{"Coin":30.0,"ori0":-2e3}})");
  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Main);
  EXPECT_EQ(store.getInt("Coin"), 30);
  EXPECT_EQ(store.getInt("ori0"), -2000);
  EXPECT_TRUE(logHas("\"ints\".\"Coin\" = 30.0 is read as the int 30")) << logText();
}

TEST_P(Prefs, a_key_in_two_sections_keeps_the_first_and_sets_the_other_aside) {
  writeBytes(file(), R"({"version":1,"ints":{"k":1},"strings":{"k":"a"}})");
  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Main);
  EXPECT_EQ(store.getInt("k"), 1);
  // Values of this map are JSON text, so the string a appears with its quotes.
  EXPECT_EQ(store.asideOther().at("k"), "\"a\"");
  EXPECT_TRUE(logHas("repeats a key of another section")) << logText();
}

// A key given twice in one section: a JSON reader keeps the last, which may be the damage.
// Neither is trusted; both wait aside, and the flushed file keeps them.
TEST_P(Prefs, a_key_given_twice_in_one_section_reads_as_absent_with_both_values_aside) {
  // Coin is doubled among the ints and v inside the aside section itself; neither place may lose a
  // value.
  writeBytes(file(), R"({"version":1,"ints":{"Coin":555000,"Level":3,"Coin":1},"aside":{"floats":{"v":1.5,"v":2.5}}})");
  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Main);
  EXPECT_FALSE(store.hasKey("Coin"));
  EXPECT_EQ(store.getInt("Coin", 1000), 1000);
  EXPECT_EQ(store.getInt("Level"), 3);
  // The two values become one JSON list, in the order of the file.
  EXPECT_EQ(store.asideOther().at("Coin"), "[555000,1]");
  EXPECT_EQ(store.asideOther().at("v"), "[1.5,2.5]");
  EXPECT_TRUE(logHas("\"ints\".\"Coin\" is given 2 times ([555000,1])")) << logText();
  // Loading itself changed what the file should hold, so the store is dirty without a call to a
  // setter.
  EXPECT_TRUE(store.dirty());
  ASSERT_TRUE(store.flush());
  PrefsStore again;
  engine::Log quiet;
  again.open(file(), quiet, storage());
  // The list counts as one value from now on and is not wrapped again by the next load.
  EXPECT_EQ(again.asideOther().at("Coin"), "[555000,1]");
  EXPECT_EQ(again.getInt("Level"), 3);
}

// Rules in the shape the game gives them: "Coin" clamps to 0.., "Level" reads 1.., "ori0" is
// an int and "vol" a float.
std::optional<engine::PrefRule> testRules(std::string_view key) {
  using engine::PrefRule;
  // The last argument decides what happens outside the range. With true the value moves to the
  // nearer bound, so a Coin of -2147483648 reads as 0; with false, as for Level, a 0 is set aside
  // and the key reads as absent.
  if (key == "Coin") return PrefRule{PrefRule::Type::Int, 0, INT_MAX, true};
  if (key == "Level") return PrefRule{PrefRule::Type::Int, 1, INT_MAX, false};
  if (key == "ori0") return PrefRule{};
  if (key == "vol") return PrefRule{PrefRule::Type::Float};
  if (key == "name") return PrefRule{PrefRule::Type::String};
  // No rule means the key is unknown, and unknown keys count towards the limit tested further
  // down.
  return std::nullopt;
}

TEST_P(Prefs, key_rules_convert_exact_values_and_set_the_rest_aside) {
  struct Case {
    const char* file;        // the sections of prefs.json
    const char* key;
    std::optional<engine::PrefValue> reads;  // nothing: the key reads as absent
    const char* logged;
  };
  // A value changes type only when nothing is lost: 30.0 becomes the int 30 and the int 3 the
  // float 3.0, while 30.5 and 16777217, which no float can hold, go aside. Text is not turned into
  // a number, not even "30", nor a number into text. The type is judged apart from the range: a
  // Coin of 0.5 lies above its minimum of 0 and still goes aside.
  const Case cases[] = {
      {R"("floats":{"ori0":30.0})", "ori0", 30, "\"ori0\" = 30.0 is read as 30"},
      {R"("floats":{"ori0":30.5})", "ori0", std::nullopt, "\"ori0\" = 30.5 is not a value"},
      {R"("strings":{"ori0":"30"})", "ori0", std::nullopt, "\"ori0\" = \"30\" is not a value"},
      {R"("floats":{"Level":2.5})", "Level", std::nullopt, "\"Level\" = 2.5"},
      {R"("strings":{"Level":"2"})", "Level", std::nullopt, "\"Level\""},
      {R"("ints":{"Level":0})", "Level", std::nullopt, "\"Level\" = 0"},
      {R"("ints":{"Level":-3})", "Level", std::nullopt, "\"Level\" = -3"},
      {R"("floats":{"Coin":1500.0})", "Coin", 1500, "\"Coin\" = 1500.0 is read as 1500"},
      {R"("floats":{"Coin":0.5})", "Coin", std::nullopt, "\"Coin\" = 0.5"},
      {R"("ints":{"Coin":-2147483648})", "Coin", 0, "\"Coin\" = -2147483648 is out of its range"},
      {R"("ints":{"vol":3})", "vol", 3.0f, "\"vol\" = 3 is read as 3.0"},
      {R"("ints":{"vol":16777217})", "vol", std::nullopt, "\"vol\" = 16777217"},
      {R"("ints":{"name":3})", "name", std::nullopt, "\"name\" = 3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The flush that ends each case leaves a backup; removing it makes the next case depend on its
    // own file alone.
    fs::remove(bak());
    writeBytes(file(), std::string(R"({"version":1,)") + c.file + "}");
    // A new log per case, so a line from an earlier case cannot satisfy the search below.
    engine::Log caseLog;
    PrefsStore store;
    // The rules are applied while open loads the file, so they have to be set before it.
    store.setKeyRules(&testRules);
    EXPECT_EQ(store.open(file(), caseLog, storage()), PrefsStore::Source::Main);
    if (c.reads) {
      ASSERT_TRUE(store.hasKey(c.key));
      EXPECT_EQ(store.entries().at(c.key), *c.reads);
    } else {
      EXPECT_FALSE(store.hasKey(c.key));
      EXPECT_EQ(store.aside().count(c.key), 1u) << "the value is kept aside";
    }
    bool logged = false;
    for (const auto& line : caseLog.lines()) logged = logged || line.find(c.logged) != std::string::npos;
    EXPECT_TRUE(logged) << caseLog.lines().size();
    EXPECT_TRUE(store.dirty()) << "the file learns what was set aside";
    ASSERT_TRUE(store.flush());
  }
}

// A file of more keys than the game ever writes keeps the first ten thousand no rule knows
// and sets the rest aside with one line, losing none.
TEST_P(Prefs, keys_past_the_unknown_key_limit_wait_aside) {
  std::string text = R"({"version":1,"ints":{"Coin":7)";
  const std::size_t n = PrefsStore::kMaxUnknownKeys + 5;
  // Starting at 100000 gives every key six digits, so file order and text order agree and the last
  // key written is also the last when sorted.
  for (std::size_t i = 0; i < n; ++i) text += ",\"k" + std::to_string(100000 + i) + "\":" + std::to_string(i);
  writeBytes(file(), text + "}}");
  PrefsStore store;
  store.setKeyRules(&testRules);
  store.open(file(), log, storage());
  // The limit covers the keys without a rule. Coin has one and is kept on top of them, hence the +
  // 1; the 5 unknown keys beyond the limit go aside.
  EXPECT_EQ(store.entries().size(), PrefsStore::kMaxUnknownKeys + 1);
  EXPECT_EQ(store.getInt("Coin"), 7);
  EXPECT_EQ(store.aside().size(), 5u);
  EXPECT_EQ(store.aside().count("k" + std::to_string(100000 + n - 1)), 1u);
  EXPECT_TRUE(logHas("5 keys the game does not read, past the first 10000, are kept in the \"aside\" section")) << log.lines().back();
  ASSERT_TRUE(store.flush());
}

TEST_P(Prefs, a_second_corruption_never_overwrites_an_earlier_corrupt_copy) {
  saveCoins(500);
  // Number 2 is taken while 1 is free: the first bad file gets 1 and the second has to skip to 3.
  writeBytes(aside(2), "older copy two");
  writeBytes(file(), "first bad");
  {
    PrefsStore store;
    store.open(file(), log, storage());
    ASSERT_TRUE(store.flush());
  }
  writeBytes(file(), "second bad");
  {
    PrefsStore store;
    store.open(file(), log, storage());
    EXPECT_EQ(store.getInt("Coin"), 500);
  }
  EXPECT_EQ(readBytes(aside(1)), "first bad");
  EXPECT_EQ(readBytes(aside(2)), "older copy two");
  EXPECT_EQ(readBytes(aside(3)), "second bad");
}

TEST_P(Prefs, both_files_bad_keeps_both_aside_and_starts_empty) {
  writeBytes(file(), "bad main");
  writeBytes(bak(), "{\"version\":1,\"ints\":{\"Coin\":");

  PrefsStore store;
  // With no usable file left, open still succeeds and gives an empty store.
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Empty);
  EXPECT_TRUE(store.keys().empty());
  EXPECT_EQ(readBytes(aside(1)), "bad main");
  // The backup has its own series of numbered copies, so the two bad files do not compete for a
  // name.
  EXPECT_EQ(readBytes(dir / "prefs.json.bak.corrupt-1"), "{\"version\":1,\"ints\":{\"Coin\":");
  EXPECT_TRUE(logHas(fs::absolute(file()).string())) << logText();
  EXPECT_TRUE(logHas(fs::absolute(bak()).string())) << logText();
  EXPECT_TRUE(logHas("starting with empty preferences")) << logText();
}

TEST_P(Prefs, a_folder_in_place_of_the_file_is_set_aside_too) {
  saveCoins(500);
  fs::remove(file());
  fs::create_directory(file());
  // A file inside shows that the folder is moved whole and not emptied or deleted.
  writeBytes(file() / "inside", "x");

  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Backup);
  EXPECT_EQ(store.getInt("Coin"), 500);
  EXPECT_TRUE(logHas("is a folder")) << logText();
  EXPECT_EQ(readBytes(aside(1) / "inside"), "x");
  EXPECT_TRUE(store.flush());
}

// Something in the way of a save: a folder where the file (or its backup) should go.
struct Obstacle {
  const char* what;
  const char* name;
};

class PrefsFailedFlush : public PrefsOn, public ::testing::WithParamInterface<std::tuple<On, Obstacle>> {
 protected:
  On on() const override { return std::get<0>(GetParam()); }
  const Obstacle& obstacle() const { return std::get<1>(GetParam()); }
};

TEST_P(PrefsFailedFlush, keeps_the_data_dirty_and_the_old_file_intact) {
  saveCoins(500);
  const std::string before = readBytes(file());

  PrefsStore store;
  store.open(file(), log, storage());
  store.setInt("Coin", 900);

  const fs::path blocked = dir / obstacle().name;
  fs::remove(blocked);
  // The folder appears only after open, which would otherwise have set it aside while loading.
  fs::create_directory(blocked);

  EXPECT_FALSE(store.flush());
  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(store.getInt("Coin"), 900);
  EXPECT_TRUE(logHas(fs::absolute(blocked).string())) << logText();
  // Holds when the backup is the blocked one; in the other case a folder stands in place of the
  // main file.
  if (fs::is_regular_file(file())) {
    EXPECT_EQ(readBytes(file()), before);
  }
  // A failed save has to remove its own temporary files.
  for (const auto& name : dir.names()) {
    EXPECT_EQ(name.find(".tmp"), std::string::npos) << "temp file left: " << name;
  }

  // tick retries after every full interval; the same failure is logged once, not every time
  // (a read-only folder would grow the log by a line every few seconds for the whole session).
  const std::size_t lines = log.lines().size();
  // Each step is a full interval, so all 20 of them try to save again.
  for (int i = 0; i < 20; ++i) store.tick(3.0f);
  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(log.lines().size(), lines) << logText();

  // Not every frame: the first retry after the obstacle goes comes a full interval after the
  // last failed one.
  fs::remove(blocked);
  // 1 second after the last failed attempt is too early; 1 + 2 reaches the 3 seconds of the
  // interval.
  store.tick(1.0f);
  EXPECT_TRUE(store.dirty());
  store.tick(2.0f);
  EXPECT_FALSE(store.dirty());
  EXPECT_TRUE(logHas("saved again")) << logText();
  PrefsStore again;
  again.open(file(), log, storage());
  EXPECT_EQ(again.getInt("Coin"), 900);
}

// Either file being blocked has to fail the flush, not the main one alone.
INSTANTIATE_TEST_SUITE_P(Prefs, PrefsFailedFlush,
                         ::testing::Combine(::testing::Values(On::Posix, On::Web),
                                            ::testing::Values(Obstacle{"main_file_is_a_folder", "prefs.json"},
                                                              Obstacle{"backup_is_a_folder", "prefs.json.bak"})),
                         [](const auto& info) {
                           return onName(std::get<0>(info.param)) + "_" + std::get<1>(info.param).what;
                         });

TEST_P(Prefs, a_read_only_folder_fails_the_flush_and_keeps_the_old_file) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  saveCoins(500);
  const std::string before = readBytes(file());
  PrefsStore store;
  store.open(file(), log, storage());
  store.setInt("Coin", 900);

  // Without write permission on the folder no file can be created or renamed in it, whatever the
  // files' own permissions are.
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(store.flush());
  // Given back at once, because the flush at the end of the test is expected to work.
  fs::permissions(dir.path(), fs::perms::owner_all);

  EXPECT_TRUE(store.dirty());
  EXPECT_EQ(readBytes(file()), before);
  EXPECT_TRUE(logHas(dir.path().string())) << logText();
  EXPECT_TRUE(store.flush());
}

TEST_P(Prefs, an_unreadable_file_that_cannot_be_moved_aside_is_never_written_over) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads unreadable files";
  saveCoins(500);
  writeBytes(file(), "someone else's bytes");
  // The file itself denies reading and the folder, changed next, denies moving it, so the store
  // can neither load it nor set it aside.
  fs::permissions(file(), fs::perms::none);
  fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);

  PrefsStore store;
  EXPECT_EQ(store.open(file(), log, storage()), PrefsStore::Source::Backup);
  EXPECT_EQ(store.getInt("Coin"), 500);
  EXPECT_TRUE(logHas("cannot be read")) << logText();
  EXPECT_TRUE(logHas("cannot move")) << logText();

  // Once the folder can be written again, the file goes aside first, then the save happens.
  fs::permissions(dir.path(), fs::perms::owner_all);
  store.setInt("Coin", 600);
  ASSERT_TRUE(store.flush()) << logText();
  // Moving a file keeps its permissions, still none here, so the copy must be made readable before
  // its bytes can be compared.
  fs::permissions(aside(1), fs::perms::owner_read);
  EXPECT_EQ(readBytes(aside(1)), "someone else's bytes");
  PrefsStore again;
  again.open(file(), log, storage());
  EXPECT_EQ(again.getInt("Coin"), 600);
}

INSTANTIATE_TEST_SUITE_P(Storage, Prefs, ::testing::Values(On::Posix, On::Web),
                         [](const auto& info) { return onName(info.param); });

}  // namespace

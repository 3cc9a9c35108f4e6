// The real program as a child process: killed with SIGKILL at random moments while it saves,
// stopped with SIGTERM, and unable to save. Each start after a kill must find a readable save
// holding at least what was on disk at the moment of the kill.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "platform/log.h"
#include "platform/prefs.h"
#include "support/books.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::readBytes;

struct Child {
  pid_t pid = -1;
  int stderrFd = -1;  // read end of the child's stderr
};

// Starts the game binary with `args`; its stdout goes nowhere, its stderr into a pipe. With a
// file size limit, every write of a file larger than it fails (SIGXFSZ ignored), which the
// program sees as a full disk.
Child spawn(const std::vector<std::string>& args, rlim_t fileSizeLimit = RLIM_INFINITY) {
  int err[2];
  if (::pipe(err) != 0) return {};
  std::vector<std::string> all{AIRPORT_EXE};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 1);
    ::dup2(err[1], 2);
    ::close(err[0]);
    if (fileSizeLimit != RLIM_INFINITY) {
      ::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{fileSizeLimit, fileSizeLimit};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  return {pid, err[0]};
}

// Waits for the child; its exit code, or 128 + the signal that ended it. Its stderr in `text`.
int wait(Child& c, std::string* text = nullptr) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(c.stderrFd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<std::size_t>(n));
  ::close(c.stderrFd);
  int status = 0;
  ::waitpid(c.pid, &status, 0);
  if (text) *text = out;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The coins a store on disk holds, read as a start of the game reads them (which also clears
// away what a cut-short write left); -1 when the folder holds no save yet. A start that finds
// nothing readable where a save was fails the test.
int coinsAtStart(const fs::path& data) {
  const bool saved = fs::exists(data / "prefs.json") || fs::exists(data / "prefs.json.bak");
  engine::Log log;
  engine::PrefsStore store;
  const auto source = store.open(data / "prefs.json", log);
  if (!saved) return -1;
  EXPECT_NE(source, engine::PrefsStore::Source::Empty);
  for (const auto& line : log.lines()) EXPECT_EQ(line.find("unreadable"), std::string::npos) << line;
  return store.getInt("Coin", -1);
}

// Coins on disk this instant: prefs.json is only ever replaced whole, so a read sees one
// complete flush.
int coinsOnDisk(const fs::path& data) {
  try {
    return nlohmann::json::parse(readBytes(data / "prefs.json")).at("ints").at("Coin").get<int>();
  } catch (const std::exception&) {
    return -1;  // not there yet
  }
}

class Crash : public ::testing::Test {
 protected:
  void SetUp() override {
    // The developer key C adds 1000 coins; one tap every other frame keeps the store dirty,
    // and one-second frames (cut to the longest frame the loop takes) flush it every few frames.
    std::ofstream out(script);
    out << "[";
    for (int frame = 2; frame <= 40000; frame += 2) out << (frame > 2 ? "," : "") << R"({"frame":)" << frame << R"(,"type":"key","key":"C"})";
    out << "]";
  }
  std::vector<std::string> args(long long frames) const {
    return {"--headless", "--frames", std::to_string(frames), "--fps", "1", "--data-dir", data.string(), "--input", script.string()};
  }

  test_support::ScratchFolder scratch;
  fs::path data = scratch / "data";
  fs::path script = scratch / "taps.json";
};

TEST_F(Crash, every_start_after_a_kill_finds_at_least_the_last_flush) {
  std::mt19937 random(20251);
  std::uniform_int_distribution<int> delayMs(20, 400);
  int flushed = -1;  // coins on disk at the latest kill
  for (int kill = 0; kill < 6; ++kill) {
    const int before = coinsOnDisk(data);
    Child c = spawn(args(40000));
    ASSERT_GT(c.pid, 0);
    // Every other kill waits for this run's first flush, so some kills surely land while the
    // game saves however slow the machine is; the others may come during the start.
    if (kill % 2 == 1) {
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      while (coinsOnDisk(data) <= before && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
    flushed = std::max(flushed, coinsOnDisk(data));
    ::kill(c.pid, SIGKILL);
    ASSERT_EQ(wait(c), 128 + SIGKILL) << "the run ended before its kill; make it longer";
    const int found = coinsAtStart(data);
    EXPECT_GE(found, flushed) << "kill " << kill;
    flushed = std::max(flushed, found);
  }
  EXPECT_GT(flushed, 1000) << "no kill came after a flush; the test proved nothing";
  for (const auto& e : fs::directory_iterator(data)) {
    EXPECT_EQ(e.path().filename().string().find("corrupt"), std::string::npos) << e.path();
  }
}

// The bot plays long runs, each killed at a random moment and the next started on what the
// last left; every flushed state seen on the way, and every start after a kill, is worth at
// least the state before it.
TEST_F(Crash, the_books_stay_whole_in_every_flushed_state_through_a_chain_of_kills) {
  const test_support::Books books(scratch.path() / "books");
  ASSERT_TRUE(books.ready());
  std::mt19937 random(20252);
  std::uniform_int_distribution<int> runMs(400, 2500);
  long long last = -1;
  std::string lastText;
  int states = 0;
  // Eight kills, and more while too few states were seen: a slow machine (the sanitizers, two
  // busy cores) starts each run later and flushes less often.
  for (int kill = 0; kill < 8 || (states <= 20 && kill < 24); ++kill) {
    // One airport: GO leaves the old airport's coins behind by design.
    Child c = spawn({"--headless", "--autoplay", "--stay", "--minutes", "60", "--seed", std::to_string(kill + 1), "--report",
                     (scratch / "report.json").string(), "--data-dir", data.string()});
    ASSERT_GT(c.pid, 0);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(runMs(random));
    while (std::chrono::steady_clock::now() < until) {
      std::string text;
      try {
        text = readBytes(data / "prefs.json");
      } catch (const std::exception&) {
        continue;
      }
      if (text.empty() || text == lastText) continue;
      auto doc = nlohmann::json::parse(text, nullptr, false);
      ASSERT_FALSE(doc.is_discarded()) << "a flushed state is always whole: " << text;
      std::map<std::string, long long> ints;
      for (const auto& [key, v] : doc["ints"].items()) ints[key] = v.get<long long>();
      const auto whole = books.whole(ints);
      if (!whole) continue;
      ++states;
      EXPECT_GE(*whole, last) << "kill " << kill << ": the whole fell by " << last - *whole << "\nbefore: " << lastText
                              << "\nafter: " << text;
      last = *whole;
      lastText = std::move(text);
      if (HasFailure()) break;
    }
    ::kill(c.pid, SIGKILL);
    wait(c);
    if (HasFailure()) break;
  }
  EXPECT_GT(states, 20) << "too few flushed states seen to prove anything";
  EXPECT_GT(last, 1000) << "the bot earned nothing";
}

TEST_F(Crash, sigterm_and_sighup_end_a_headless_run_with_its_progress_saved_and_sigpipe_does_not) {
  for (const int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    fs::remove_all(data);
    const fs::path dump = scratch / "dump.json";
    fs::remove(dump);
    auto a = args(40000);
    a.insert(a.end(), {"--dump", dump.string()});
    Child c = spawn(a);
    // Wait for a first flush, so the game is surely running.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (coinsOnDisk(data) <= 1000 && std::chrono::steady_clock::now() < until)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // A closed pipe is not a reason to stop.
    ::kill(c.pid, SIGPIPE);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ::kill(c.pid, sig);
    EXPECT_EQ(wait(c), 128 + sig);
    const auto d = nlohmann::json::parse(readBytes(dump));
    EXPECT_LT(d["frames"].get<long long>(), 40000);
    EXPECT_GT(d["prefs"]["Coin"].get<int>(), 1000);
    EXPECT_EQ(coinsOnDisk(data), d["prefs"]["Coin"].get<int>()) << "the last coins reached the disk";
  }
}

// A game window hung up on (its terminal closed, a session logout) saves as closing it does.
TEST_F(Crash, sighup_ends_a_window_with_its_progress_saved) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
  const fs::path dump = scratch / "dump.json";
  // A fixed number of frames: such a run plays on when another test's window takes the focus.
  Child c = spawn({"--frames", "40000", "--fps", "1", "--data-dir", data.string(), "--input", script.string(), "--screen",
                   "90x160", "--mute", "--dump", dump.string()});
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (coinsOnDisk(data) <= 1000 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(c.pid, SIGHUP);
  std::string err;
  EXPECT_EQ(wait(c, &err), 128 + SIGHUP) << err;
  const auto d = nlohmann::json::parse(readBytes(dump));
  EXPECT_GT(d["prefs"]["Coin"].get<int>(), 1000);
  EXPECT_EQ(coinsOnDisk(data), d["prefs"]["Coin"].get<int>()) << "the last coins reached the disk";
}

// Two games on one save folder: the second is turned away before it reads or writes anything,
// so the first one's progress is the only progress there is.
TEST_F(Crash, a_second_game_on_a_save_folder_in_use_writes_nothing_to_it) {
  Child first = spawn(args(40000));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (coinsOnDisk(data) <= 1000 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  std::vector<std::vector<std::string>> seconds = {{"--headless", "--frames", "3", "--data-dir", data.string()}};
  if (std::getenv("DISPLAY")) seconds.push_back({"--frames", "3", "--screen", "90x160", "--mute", "--data-dir", data.string()});
  for (const auto& a : seconds) {
    Child second = spawn(a);
    std::string err;
    EXPECT_EQ(wait(second, &err), app::kExitFolderInUse) << a[0];
    EXPECT_NE(err.find("this save folder is in use by another game"), std::string::npos) << err;
  }
  ::kill(first.pid, SIGTERM);
  EXPECT_EQ(wait(first), 128 + SIGTERM);
  const int coins = coinsOnDisk(data);
  // The folder is free again once the first has gone.
  Child third = spawn(args(3));
  EXPECT_EQ(wait(third), 0);
  EXPECT_GE(coinsOnDisk(data), coins);
}

TEST_F(Crash, a_run_whose_final_save_fails_says_so_and_exits_with_its_own_code) {
  Child c = spawn(args(20), 64);  // no save file fits in 64 bytes
  std::string err;
  EXPECT_EQ(wait(c, &err), app::kExitNotSaved);
  EXPECT_NE(err.find("the progress of this run was NOT saved"), std::string::npos) << err;
  EXPECT_NE(err.find((data / "prefs.json").string()), std::string::npos) << err;
}

}  // namespace

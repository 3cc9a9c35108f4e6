/*
 * Tests file access on a real disk, with each test working in its own scratch folder. The free
 * functions for atomic writing, limited reading and temp file cleanup are called directly, and the
 * Files class is tested on top of a data folder that relative paths resolve against. Results are
 * mostly checked with the readBytes and names helpers instead of the code under test, so a write
 * and a read that are wrong in the same way cannot hide each other. Failures are expected as false
 * or empty results with a message, not as exceptions.
 */
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using test_support::readBytes;
using test_support::ScratchFolder;
using test_support::writeBytes;

TEST(AtomicWrite, replaces_the_file_and_leaves_no_temp_files) {
  ScratchFolder dir;
  const fs::path target = dir / "save.json";
  std::string error;

  // The target does not exist yet, so this covers creating a file; the writes after it cover
  // replacing one.
  ASSERT_TRUE(engine::atomicWriteFile(target, "first", &error)) << error;
  EXPECT_EQ(readBytes(target), "first");

  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(engine::atomicWriteFile(target, std::string(100000, 'x'), &error)) << error;
  EXPECT_EQ(readBytes(target), std::string(100000, 'x'));
  // The folder listing has to show the target alone, because a temp file left by either write
  // would appear next to it.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"save.json"});

  // The mask 0777 drops the file type bits, leaving just the permissions that chmod set between
  // the two writes.
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u) << "the replaced file keeps its permissions";

  // Empty contents are a valid write: the 100000 bytes must be gone, not kept because there was
  // nothing to write.
  ASSERT_TRUE(engine::atomicWriteFile(target, "", &error)) << error;
  EXPECT_EQ(readBytes(target), "");
}

TEST(AtomicWrite, failure_reports_the_path_and_cleans_up) {
  ScratchFolder dir;
  fs::create_directory(dir / "taken");
  // The file inside makes the folder non-empty and lets the last check prove that the failed write
  // did not replace or empty it.
  writeBytes(dir / "taken" / "inside", "keep");

  struct Case {
    const char* what;
    fs::path target;
  };
  const Case cases[] = {
      {"target is a folder", dir / "taken"},
      {"folder is missing", dir / "missing" / "save.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(engine::atomicWriteFile(c.target, "new", &error));
    EXPECT_NE(error.find(c.target.string()), std::string::npos) << error;
    EXPECT_FALSE(engine::atomicWriteFile(c.target, "new", nullptr)) << "no error slot is fine";
  }
  // This also shows that atomicWriteFile does not create a missing parent: "missing" is not in the
  // list. Files::writeText, tested below, does create parents.
  EXPECT_EQ(dir.names(), std::vector<std::string>{"taken"}) << "no temp file left behind";
  EXPECT_EQ(readBytes(dir / "taken" / "inside"), "keep");
}

TEST(Files, relative_paths_live_in_the_data_folder) {
  ScratchFolder dir;
  engine::Files files(dir.path());
  EXPECT_EQ(files.dataPath(), dir.path());

  EXPECT_FALSE(files.exists("normal0.json"));
  ASSERT_TRUE(files.writeText("normal0.json", "{}")) << files.lastError();
  EXPECT_TRUE(files.exists("normal0.json"));
  // An absolute path inside the data folder reaches the same file as the relative name.
  EXPECT_TRUE(files.exists(dir / "normal0.json"));
  EXPECT_EQ(files.readText(dir / "normal0.json"), std::optional<std::string>("{}"));

  // Writing into a folder that does not exist yet creates it.
  ASSERT_TRUE(files.writeText("deep/er/save.txt", "text")) << files.lastError();
  EXPECT_TRUE(files.isDirectory("deep/er"));
  EXPECT_EQ(readBytes(dir / "deep" / "er" / "save.txt"), "text");
}

TEST(Files, lists_regular_files_sorted_with_or_without_sub_folders) {
  ScratchFolder dir;
  engine::Files files(dir.path());
  ASSERT_TRUE(files.createFolders("shots/1080x1920"));
  // "b.txt" is written before "a.txt" so that the sorted order expected below cannot come from the
  // order of creation.
  for (const char* name : {"b.txt", "a.txt", "shots/1080x1920/x.png", "shots/y.png"}) {
    ASSERT_TRUE(files.writeText(name, name));
  }

  // Without sub-folders the "shots" folder itself is left out too, as only regular files are
  // listed.
  auto flat = files.listFiles(dir.path(), false);
  ASSERT_TRUE(flat);
  EXPECT_EQ(*flat, (std::vector<fs::path>{dir / "a.txt", dir / "b.txt"}));

  // "." stands for the data folder. The count of 4 covers the files at every depth and none of the
  // folders.
  auto all = files.listFiles(".", true);
  ASSERT_TRUE(all);
  ASSERT_EQ(all->size(), 4u);
  EXPECT_TRUE(std::is_sorted(all->begin(), all->end()));

  auto one = files.listFiles("shots/1080x1920", false);
  ASSERT_TRUE(one);
  EXPECT_EQ(*one, std::vector<fs::path>{dir / "shots" / "1080x1920" / "x.png"});
}

TEST(Files, failures_return_false_with_a_message_naming_the_path) {
  ScratchFolder dir;
  engine::Files files(dir.path());
  // This plain file stands in the way of the folder calls below, and its contents are checked
  // after them.
  writeBytes(dir / "file", "x");

  EXPECT_FALSE(files.readText("nothing.json"));
  EXPECT_NE(files.lastError().find("nothing.json"), std::string::npos);

  EXPECT_FALSE(files.readText("."));
  EXPECT_NE(files.lastError().find("folder"), std::string::npos);

  EXPECT_FALSE(files.listFiles("nothing", true));
  EXPECT_NE(files.lastError().find("nothing"), std::string::npos);

  // A file in the way of a folder: the screenshot step relies on this being a plain false.
  EXPECT_FALSE(files.createFolders("file/sub"));
  // The path exists but is not a folder, so asking for it as a folder fails instead of counting as
  // already done.
  EXPECT_FALSE(files.createFolders("file"));
  EXPECT_FALSE(files.listFiles("file", false));
  EXPECT_FALSE(files.writeText("file/sub/x.txt", "x"));
  EXPECT_EQ(readBytes(dir / "file"), "x");

  EXPECT_FALSE(files.deleteFile("nothing"));
  ASSERT_TRUE(files.createFolders("folder"));
  // deleteFile refuses a folder even when it is empty.
  EXPECT_FALSE(files.deleteFile("folder"));
  EXPECT_TRUE(files.isDirectory("folder"));

  EXPECT_TRUE(files.deleteFile("file"));
  EXPECT_FALSE(files.exists("file"));
}

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    // Only the first call for a name saves the old value. A later call would otherwise save a
    // value set by the test and restore that.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name);
      // The text is copied because the pointer from getenv may become invalid once setenv runs. An
      // empty optional means the variable was not set, which differs from set to an empty string.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~EnvGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(ReadFileLimited, reads_up_to_the_limit_and_refuses_more) {
  ScratchFolder dir;
  writeBytes(dir / "f", std::string(1000, 'a'));
  std::string error;
  // The limit is inclusive: 1000 bytes pass a limit of 1000 and fail one of 999.
  EXPECT_EQ(engine::readFileLimited(dir / "f", 1000, &error), std::string(1000, 'a'));
  EXPECT_FALSE(engine::readFileLimited(dir / "f", 999, &error));
  EXPECT_EQ(error, (dir / "f").string() + ": is larger than the limit of 999 bytes");
  // This device never ends and has no useful size to ask for, so the limit has to hold on the
  // bytes actually read. The message shows 1u << 20 bytes as 1 MiB, while 999 stays in bytes.
  EXPECT_FALSE(engine::readFileLimited("/dev/zero", 1u << 20, &error));
  EXPECT_EQ(error, "/dev/zero: is larger than the limit of 1 MiB");
  EXPECT_FALSE(engine::readFileLimited(dir.path(), 10, &error));
  EXPECT_NE(error.find("is a folder"), std::string::npos) << error;
  EXPECT_FALSE(engine::readFileLimited(dir / "missing", 10, &error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
}

TEST(StaleTempFiles, only_the_hidden_temporaries_of_atomic_writes_are_removed) {
  ScratchFolder dir;
  // The three names that must go start with a dot and end in ".tmp-" plus six characters or "web".
  // ".save.json.tmp-short" has only five characters there, and "save.json.tmp-AbC123" lacks the
  // leading dot, so both stay.
  for (const char* name : {".save.json.tmp-AbC123", ".x.tmp-000000", ".y.tmp-web", "save.json", ".save.json.tmp-short",
                           "save.json.tmp-AbC123", ".hidden"}) {
    writeBytes(dir / name, "x");
  }
  // The name matches the pattern, but it belongs to a folder, and those are left alone.
  fs::create_directory(dir / ".dir.tmp-AbC123");
  const auto removed = engine::removeStaleTempFiles(dir.path());
  EXPECT_EQ(removed, (std::vector<fs::path>{dir / ".save.json.tmp-AbC123", dir / ".x.tmp-000000", dir / ".y.tmp-web"}));
  EXPECT_EQ(dir.names(), (std::vector<std::string>{".dir.tmp-AbC123", ".hidden", ".save.json.tmp-short", "save.json",
                                                   "save.json.tmp-AbC123"}));
  EXPECT_TRUE(engine::removeStaleTempFiles(dir / "missing").empty());
}

TEST(DefaultDataDir, follows_xdg_then_home) {
  struct Case {
    const char* xdg;
    const char* home;
    fs::path expected;
  };
  // XDG_DATA_HOME counts only when it is an absolute path; unset, empty and relative values all
  // fall through to HOME. With neither variable the result is a relative folder.
  const Case cases[] = {
      {"/xdg/data", "/home/me", "/xdg/data/airport"},
      {nullptr, "/home/me", "/home/me/.local/share/airport"},
      {"", "/home/me", "/home/me/.local/share/airport"},
      {"relative/data", "/home/me", "/home/me/.local/share/airport"},
      {nullptr, nullptr, "airport-data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("XDG_DATA_HOME=") + (c.xdg ? c.xdg : "(unset)"));
    // Created inside the loop so that its destructor restores both variables before the next case
    // starts.
    EnvGuard env;
    env.set("XDG_DATA_HOME", c.xdg);
    env.set("HOME", c.home);
    EXPECT_EQ(engine::defaultDataDir(), c.expected);
  }
}

}  // namespace

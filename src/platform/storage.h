// Where saved data becomes durable. Everything that saves progress (the preferences store, the
// game's save files) writes through one Storage: POSIX files synced to disk on the desktop, or
// the page's in-memory file system mirrored into the browser's IndexedDB on the web.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Log;

class Storage {
 public:
  virtual ~Storage() = default;

  // Replaces `target` with `content` so that the file holds either the old text or the new one,
  // never a torn mix. The folder must exist. On failure the target is untouched, no temporary
  // file is left, and `error` (if given) names the path and what failed.
  virtual bool replaceFile(const std::filesystem::path& target, std::string_view content,
                           std::string* error) = 0;
  // Ends a group of replacements that belong together (one flush of the store, one save file):
  // afterwards they outlast the process or the page. False, with `error` set, when the last
  // group did not make it; the caller keeps its data to try again later.
  virtual bool commit(std::string* error) = 0;
};

// Files synced to disk: every replacement is atomicWriteFile (temporary file, sync, rename,
// folder sync), so a commit has nothing left to do.
class PosixStorage final : public Storage {
 public:
  bool replaceFile(const std::filesystem::path& target, std::string_view content,
                   std::string* error) override;
  bool commit(std::string*) override { return true; }
};

// The process-wide POSIX storage, the default of everything that writes.
Storage& posixStorage();

// The web page's storage. Its files live in the page's memory (a rename there is atomic, a sync
// has no disk to reach); what makes them last is copying the save folder into the browser's
// IndexedDB, which the host starts on request and reports back on when it has finished. Copies
// run one at a time: a commit while one runs asks for one more after it, so the last state
// always gets copied. A copy that failed fails the next commit (which starts a new copy), so
// the store stays dirty and tries again instead of calling a save done.
class WebStorage final : public Storage {
 public:
  // `startSync` begins copying the save folder to the browser; the host calls syncDone() when
  // the browser has finished, from the page's event loop.
  explicit WebStorage(std::function<void()> startSync, Log* log = nullptr);

  bool replaceFile(const std::filesystem::path& target, std::string_view content,
                   std::string* error) override;
  bool commit(std::string* error) override;
  void syncDone(bool ok, const std::string& error = {});

  bool syncing() const { return syncing_; }
  // Nothing written since the last copy that finished well.
  bool settled() const { return !syncing_ && !again_ && failure_.empty(); }
  int syncsStarted() const { return started_; }

 private:
  void start();

  std::function<void()> startSync_;
  Log* log_;
  bool syncing_ = false;
  bool again_ = false;
  std::string failure_;  // why the last finished copy failed; empty when it went well
  int started_ = 0;
};

}  // namespace engine

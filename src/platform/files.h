// File access for the game and the engine, rooted at the per-app data folder, plus the durable
// whole-file write of POSIX files (the desktop's Storage, storage.h). Built on std::filesystem
// and POSIX open/fsync/rename; nothing here throws: failures come back as false / nullopt with
// a message naming the path.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/storage.h"

namespace engine {

// Replaces `target` with `content` so that a crash at any moment leaves either the old file or
// the new one, never a torn mix: writes a temporary file in the same folder, flushes and syncs
// it, renames it over the target, then syncs the folder. The folder must exist. On failure the
// target is untouched, the temporary file is removed, and `error` (if given) says what failed.
bool atomicWriteFile(const std::filesystem::path& target, std::string_view content,
                     std::string* error);

// Reads a whole file of at most `maxBytes` bytes. Stops reading past the limit, so a device that
// never ends (/dev/zero) or a huge file costs no more than the limit. On failure (missing, a
// folder, unreadable, too large): nullopt, and `error` names the path and the reason.
std::optional<std::string> readFileLimited(const std::filesystem::path& path, std::size_t maxBytes,
                                           std::string* error);

// Removes what atomicWriteFile leaves behind when the process dies in the middle of a write:
// the hidden temporary files ".<name>.tmp-XXXXXX" in `folder` (".<name>.tmp-web" from the web
// page's storage too). Returns the paths it removed.
// Call it only while nothing of this program is writing to the folder (at start).
std::vector<std::filesystem::path> removeStaleTempFiles(const std::filesystem::path& folder);

// $XDG_DATA_HOME/airport when that is set to an absolute path, else $HOME/.local/share/airport,
// else a relative "airport-data" folder (no home at all: a sandbox or a bare container).
// The game's resources folder (scenes, templates, fonts), found at run time: beside the
// executable ("resources"), then where an install puts it ("../share/airport/resources"), then
// the source tree of a developer build. Empty when none of them holds a root scene.
std::filesystem::path findResourceDir();
std::filesystem::path defaultDataDir();

// One writer per save folder: an exclusive advisory lock (flock) on <folder>/airport.lock, held
// as long as this lives (and by nothing the process starts: the file is closed on exec). The
// lock file itself stays; the lock goes with the process, however it ends. The web page has a
// lock of its own (one tab per browser profile), so there this always succeeds.
class FolderLock {
 public:
  static constexpr const char* kFileName = "airport.lock";
  enum class Result { Locked, InUse, Failed };

  FolderLock() = default;
  ~FolderLock();
  FolderLock(FolderLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  FolderLock& operator=(FolderLock&& other) noexcept;
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

  // Locks `folder`, which must exist. InUse when another holder has it (this process or
  // another); Failed, with `error` naming the path and the reason, when the lock file cannot be
  // opened or locked.
  Result acquire(const std::filesystem::path& folder, std::string* error);
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
};

class Files {
 public:
  // Writes go through `storage`, which must outlive this.
  explicit Files(std::filesystem::path dataFolder, Storage& storage = posixStorage());

  // Relative paths given to the calls below are taken inside this folder; absolute paths are
  // used as they are (the game builds its paths from dataPath()).
  const std::filesystem::path& dataPath() const { return root_; }

  bool exists(const std::filesystem::path& path) const;
  bool isDirectory(const std::filesystem::path& path) const;
  // Files larger than kMaxReadBytes are refused.
  static constexpr std::size_t kMaxReadBytes = 64u << 20;
  std::optional<std::string> readText(const std::filesystem::path& path);
  // Durable replace through the storage, committed at once; creates missing parent folders
  // first.
  bool writeText(const std::filesystem::path& path, std::string_view text);
  // Regular files in `folder` (and its sub-folders when recursive), sorted by path so every run
  // sees the same order. nullopt when the folder is missing or cannot be read.
  std::optional<std::vector<std::filesystem::path>> listFiles(const std::filesystem::path& folder,
                                                              bool recursive);
  // Deletes one regular file; false if it is missing, a folder, or cannot be removed.
  bool deleteFile(const std::filesystem::path& path);
  // Creates the folder and any missing parents; true when it exists as a folder afterwards.
  bool createFolders(const std::filesystem::path& path);

  // What the latest failed call reported.
  const std::string& lastError() const { return lastError_; }

 private:
  std::filesystem::path resolve(const std::filesystem::path& path) const;
  bool fail(std::string message);

  std::filesystem::path root_;
  Storage* storage_;
  std::string lastError_;
};

}  // namespace engine

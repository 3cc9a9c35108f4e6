/*
 * Reads, replaces, lists and deletes files through POSIX calls and std::filesystem's error-code
 * overloads, and guards a folder with flock. Two free functions do the byte work: atomicWriteFile
 * fills a hidden neighbour of the target and renames it into place, and readFileLimited reads up
 * to a cap. Files places relative paths under root_, reads through readFileLimited, writes through
 * its Storage and keeps the message of a failed call in lastError_. removeStaleTempFiles knows
 * atomicWriteFile's temporary names by their shape, so the two must change together.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <vector>

namespace engine {

namespace fs = std::filesystem;

namespace {

std::string errnoText(int err) { return std::strerror(err); }

// Returns false whether or not `error` is null, so a failing bool function can report and leave in
// one statement.
bool setError(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Writes all of `content`, riding out short writes and signals.
bool writeAll(int fd, std::string_view content) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      // A signal before any byte was written is not an error; p and left are unchanged, so the
      // same piece is tried again.
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

// Some file systems cannot sync a folder at all; that is no reason to call a save failed.
bool syncFolder(const fs::path& folder, std::string* error) {
  int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) {
    return setError(error, folder.string() + ": cannot open folder to sync it: " + errnoText(errno));
  }
  int rc = ::fsync(dfd);
  // Saved before close, which may overwrite errno.
  int err = errno;
  ::close(dfd);
  if (rc != 0 && err != EINVAL && err != ENOTSUP) {
    return setError(error, folder.string() + ": folder sync failed: " + errnoText(err));
  }
  return true;
}

// Whole mebibytes read as such, anything else as an exact count: 67108864 gives "64 MiB", 1500000
// gives "1500000 bytes".
std::string mebibytes(std::size_t bytes) {
  return bytes % (1u << 20) == 0 ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes) + " bytes";
}

// The hidden temporary name of a file being written: "." + name + ".tmp-" and six characters
// from mkstemp (atomicWriteFile), or "web" (the web page's storage).
bool isTempFileName(const std::string& name) {
  // `tail` is the length of the part after the mark. ".save.json.tmp-Ab12Cd" has 21 characters, so
  // with tail 6 the mark is compared at 21 - 6 - 5 = 10. The size test comes first: it demands at
  // least one character of real name and keeps that subtraction from wrapping.
  auto endsWith = [&](std::size_t tail) {
    const std::string mark = ".tmp-";
    return name.size() > 1 + mark.size() + tail && name[0] == '.' &&
           name.compare(name.size() - tail - mark.size(), mark.size(), mark) == 0;
  };
  return endsWith(6) || (endsWith(3) && name.ends_with("web"));
}

}  // namespace

bool atomicWriteFile(const fs::path& target, std::string_view content, std::string* error) {
  if (target.filename().empty()) {
    return setError(error, target.string() + ": not a file path");
  }
  fs::path folder = target.parent_path();
  // A bare file name has an empty parent path, which could not be opened for the folder sync.
  if (folder.empty()) folder = ".";

  // A hidden name so a crash mid-write leaves nothing that looks like a save file (and
  // removeStaleTempFiles can tell it).
  std::string name = target.filename().string();
  // "save.json" becomes ".save.json.tmp-XXXXXX". The file sits in the target's own folder because
  // rename cannot cross file systems.
  name.insert(name.begin(), '.');
  name += ".tmp-XXXXXX";
  std::string tmpl = (folder / name).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) {
    return setError(error, target.string() + ": cannot create temporary file in " + folder.string() +
                               ": " + errnoText(errno));
  }
  // Taken only after mkstemp, which replaces the X characters in tmpl with the ones it chose.
  const fs::path tmp = tmpl;
  // Callers build the message, errno text included, before the body runs, so close and unlink
  // cannot disturb the reported reason.
  auto abandon = [&](std::string message) {
    ::close(fd);
    ::unlink(tmp.c_str());
    return setError(error, std::move(message));
  };

  // mkstemp makes the file private; keep the permissions of the file being replaced, or the usual
  // ones for a new file.
  struct stat st {};
  mode_t mode = (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ? (st.st_mode & 07777)
                                                                          : 0644;
  ::fchmod(fd, mode);

  if (!writeAll(fd, content)) {
    return abandon(target.string() + ": write failed: " + errnoText(errno));
  }
  // The data must be on disk before the rename; otherwise a crash could leave the new name on a
  // file with missing content.
  if (::fsync(fd) != 0) {
    return abandon(target.string() + ": sync failed: " + errnoText(errno));
  }
  // Does not go through abandon, which would close the descriptor a second time.
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return setError(error, target.string() + ": close failed: " + errnoText(err));
  }
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    int err = errno;
    ::unlink(tmp.c_str());
    return setError(error, target.string() + ": cannot replace file: " + errnoText(err));
  }
  // The rename is a change to the folder, so it is durable only once the folder itself is synced.
  return syncFolder(folder, error);
}

fs::path findResourceDir() {
  std::vector<fs::path> candidates;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // Without a readable /proc/self/exe, only the compiled-in folder, if there is one, is tried.
  if (!ec) {
    candidates.push_back(exe.parent_path() / "resources");
    candidates.push_back(exe.parent_path().parent_path() / "share" / "airport" / "resources");
  }
#ifdef AIRPORT_SOURCE_RESOURCE_DIR
  candidates.emplace_back(AIRPORT_SOURCE_RESOURCE_DIR);
#endif
  for (const auto& dir : candidates) {
    // The first candidate holding scenes/main.json wins, so the order of the list is the order of
    // preference.
    if (fs::is_regular_file(dir / "scenes" / "main.json", ec)) return dir;
  }
  return {};
}

std::optional<std::string> readFileLimited(const fs::path& path, std::size_t maxBytes, std::string* error) {
  auto failed = [&](const std::string& why) -> std::optional<std::string> {
    setError(error, path.string() + ": " + why);
    return std::nullopt;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failed("cannot be read: " + errnoText(errno));
  // Zeroed so that a failed fstat matches neither S_ISDIR nor S_ISREG below, and the read goes on
  // without a size hint.
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return failed("is a folder, not a file");
  }
  std::string text;
  // The reported size only saves reallocations. The limit is enforced in the loop, since a file
  // can grow while it is read and devices report no useful size.
  if (S_ISREG(st.st_mode) && static_cast<std::size_t>(st.st_size) <= maxBytes) {
    text.reserve(static_cast<std::size_t>(st.st_size));
  }
  char buf[65536];
  while (true) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return failed("read failed: " + errnoText(err));
    }
    if (n == 0) break;
    // Tested before appending, so text never exceeds maxBytes; a file of exactly maxBytes is
    // accepted.
    if (text.size() + static_cast<std::size_t>(n) > maxBytes) {
      ::close(fd);
      return failed("is larger than the limit of " + mebibytes(maxBytes));
    }
    text.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return text;
}

std::vector<fs::path> removeStaleTempFiles(const fs::path& folder) {
  std::vector<fs::path> removed;
  std::error_code ec;
  // A folder that cannot be opened sets ec and gives an empty result. An error while stepping ends
  // the scan, but what was removed so far is still returned.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    // Kept apart from ec so that trouble with one entry does not stop the loop.
    std::error_code fileEc;
    if (!isTempFileName(it->path().filename().string()) || !it->is_regular_file(fileEc)) continue;
    if (fs::remove(it->path(), fileEc)) removed.push_back(it->path());
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

fs::path defaultDataDir() {
  // A variable that is set but empty counts as unset.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) {
    fs::path p = xdg;
    // Relative values are to be ignored by the XDG rules.
    if (p.is_absolute()) return p / "airport";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return fs::path(home) / ".local" / "share" / "airport";
  }
  return fs::path("airport-data");
}

FolderLock::~FolderLock() { release(); }

FolderLock& FolderLock::operator=(FolderLock&& other) noexcept {
  // Without this test, assigning a lock to itself would release it.
  if (this != &other) {
    release();
    fd_ = other.fd_;
    // The source gives up the descriptor, or its destructor would close it and drop the lock just
    // moved here.
    other.fd_ = -1;
  }
  return *this;
}

void FolderLock::release() {
  if (fd_ >= 0) ::close(fd_);  // closing the last descriptor of the file drops its lock
  fd_ = -1;
}

FolderLock::Result FolderLock::acquire(const fs::path& folder, std::string* error) {
  // flock treats two opens of one file as rivals even within a process, so an old lock on the same
  // folder would block the new one. A failed acquire therefore leaves nothing held.
  release();
#ifdef __EMSCRIPTEN__
  (void)folder;
  (void)error;
  return Result::Locked;
#else
  const fs::path file = folder / kFileName;
  int fd = -1;
  // O_NOFOLLOW refuses a symbolic link in the lock file's place, and O_CREAT makes the file on
  // first use.
  do fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    setError(error, "cannot open the lock file " + file.string() + ": " + errnoText(errno));
    return Result::Failed;
  }
  int rc = 0;
  do rc = ::flock(fd, LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    const int err = errno;
    ::close(fd);
    // InUse is an ordinary answer, so `error` is left unwritten.
    if (err == EWOULDBLOCK) return Result::InUse;
    setError(error, "cannot lock " + file.string() + ": " + errnoText(err));
    return Result::Failed;
  }
  // Kept open on purpose: the lock lasts as long as this descriptor.
  fd_ = fd;
  return Result::Locked;
#endif
}

Files::Files(fs::path dataFolder, Storage& storage) : root_(std::move(dataFolder)), storage_(&storage) {}

fs::path Files::resolve(const fs::path& path) const {
  return path.is_absolute() ? path : root_ / path;
}

// The message stays until the next failure; a successful call does not clear it.
bool Files::fail(std::string message) {
  lastError_ = std::move(message);
  return false;
}

bool Files::exists(const fs::path& path) const {
  std::error_code ec;
  return fs::exists(resolve(path), ec);
}

bool Files::isDirectory(const fs::path& path) const {
  std::error_code ec;
  return fs::is_directory(resolve(path), ec);
}

std::optional<std::string> Files::readText(const fs::path& path) {
  std::string error;
  auto text = readFileLimited(resolve(path), kMaxReadBytes, &error);
  if (!text) fail(std::move(error));
  return text;
}

bool Files::writeText(const fs::path& path, std::string_view text) {
  const fs::path p = resolve(path);
  if (p.has_parent_path() && !createFolders(p.parent_path())) return false;
  std::string error;
  // commit runs only if the replacement succeeded, and one error string serves both.
  if (!storage_->replaceFile(p, text, &error) || !storage_->commit(&error)) return fail(std::move(error));
  return true;
}

std::optional<std::vector<fs::path>> Files::listFiles(const fs::path& folder, bool recursive) {
  const fs::path p = resolve(folder);
  std::error_code ec;
  if (!fs::is_directory(p, ec)) {
    fail(p.string() + ": is not a folder");
    return std::nullopt;
  }
  std::vector<fs::path> out;
  // One body for both iterator types, whose default-constructed value is the end. The iterator is
  // built before the call, so ec already holds any failure to open the folder.
  auto collect = [&](auto it) -> bool {
    if (ec) return false;
    for (const decltype(it) end{}; it != end;) {
      std::error_code fileEc;
      if (it->is_regular_file(fileEc)) out.push_back(it->path());
      it.increment(ec);
      if (ec) return false;
    }
    return true;
  };
  bool ok = recursive ? collect(fs::recursive_directory_iterator(p, ec))
                      : collect(fs::directory_iterator(p, ec));
  // An error halfway gives nullopt instead of a list that is silently too short.
  if (!ok || ec) {
    fail(p.string() + ": cannot be listed: " + ec.message());
    return std::nullopt;
  }
  std::sort(out.begin(), out.end());
  return out;
}

bool Files::deleteFile(const fs::path& path) {
  const fs::path p = resolve(path);
  std::error_code ec;
  // Looks at the link itself, not what it points to: a link to a folder can be deleted, and so can
  // a dangling one.
  auto status = fs::symlink_status(p, ec);
  if (!fs::exists(status)) return fail(p.string() + ": no such file");
  if (fs::is_directory(status)) return fail(p.string() + ": is a folder, not a file");
  if (!fs::remove(p, ec)) return fail(p.string() + ": cannot be deleted: " + ec.message());
  return true;
}

bool Files::createFolders(const fs::path& path) {
  const fs::path p = resolve(path);
  std::error_code ec;
  fs::create_directories(p, ec);
  std::error_code statEc;
  // The result is judged by whether the folder exists now, so one that was already there counts as
  // success.
  if (fs::is_directory(p, statEc)) return true;
  return fail(p.string() + ": cannot create folder: " +
              (ec ? ec.message() : std::string("a file is in the way")));
}

}  // namespace engine

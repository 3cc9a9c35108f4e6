/*
 * Saves pass through two steps: replaceFile swaps in one file, then commit closes the group. The
 * POSIX side hands the whole swap to atomicWriteFile, while the web side writes a hidden sibling
 * and renames it over the target. Web commits, start() and syncDone() form a small state machine
 * over syncing_, again_ and failure_, so a copy's failure surfaces only at a later commit.
 */
#include "platform/storage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>
#include <utility>

#include "platform/files.h"
#include "platform/log.h"

namespace engine {

namespace fs = std::filesystem;

bool PosixStorage::replaceFile(const fs::path& target, std::string_view content, std::string* error) {
  return atomicWriteFile(target, content, error);
}

Storage& posixStorage() {
  static PosixStorage storage;
  return storage;
}

WebStorage::WebStorage(std::function<void()> startSync, Log* log)
    : startSync_(std::move(startSync)), log_(log) {}

bool WebStorage::replaceFile(const fs::path& target, std::string_view content, std::string* error) {
  auto fail = [&](std::string message) {
    if (error) *error = target.string() + ": " + message;
    return false;
  };
  if (target.filename().empty()) return fail("not a file path");
  std::error_code ec;
  if (fs::is_directory(target, ec)) return fail("cannot replace file: it is a folder");
  // One fixed hidden name: the page is single-threaded, and a copy left by a closed tab is
  // simply written over next time.
  const fs::path tmp = target.parent_path() / ("." + target.filename().string() + ".tmp-web");
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create temporary file in " + target.parent_path().string() + ": " +
                          std::strerror(errno));
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a write error that shows up only then is still caught by the
    // check below.
    out.close();
    if (!out) {
      fs::remove(tmp, ec);
      return fail("write failed");
    }
  }
  if (std::rename(tmp.c_str(), target.c_str()) != 0) {
    // Saved first, since the remove may overwrite errno.
    const int err = errno;
    fs::remove(tmp, ec);
    return fail(std::string("cannot replace file: ") + std::strerror(err));
  }
  return true;
}

void WebStorage::start() {
  // Set before the call, so a host that reports back from inside startSync_ is not left marked as
  // syncing.
  syncing_ = true;
  again_ = false;
  ++started_;
  startSync_();
}

bool WebStorage::commit(std::string* error) {
  const std::string failed = std::exchange(failure_, {});
  if (syncing_) {
    // A flag, not a count: three commits during one copy lead to one further copy.
    again_ = true;
  } else {
    start();
  }
  if (failed.empty()) return true;
  if (error) *error = "the browser did not keep the last save (" + failed + "); copying again";
  return false;
}

void WebStorage::syncDone(bool ok, const std::string& error) {
  syncing_ = false;
  if (ok) {
    failure_.clear();  // the whole folder made it, with whatever an earlier copy missed
  } else {
    // An empty failure_ means success, so a failure without a reason needs some text.
    failure_ = error.empty() ? std::string("no reason given") : error;
    if (log_) log_->write("saves: copying the save folder to the browser's storage failed: " + failure_);
  }
  // Writes that came in while this copy ran are not in it.
  if (again_) start();
}

}  // namespace engine

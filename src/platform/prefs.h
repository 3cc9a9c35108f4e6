// The preferences store: the game's key-value store of ints, floats and strings, where all
// progress lives. Reads come from memory; writes land in memory at once and reach prefs.json
// when flushed (explicitly, or by tick() a few seconds after the first unflushed write).
// Relies on storage.h for durable writes and log.h for diagnostics.
//
// On disk: {"version":1,"ints":{...},"floats":{...},"strings":{...},"aside":{...}}. Every flush
// writes prefs.json.bak first and prefs.json second, so the backup is always a complete copy. A
// file that cannot be read is never overwritten: it is moved aside unchanged as
// <name>.corrupt-<N> and the backup is loaded instead. Every value written reads back equal
// (floats to the bit, -0 and denormals included).
//
// One bad value never costs the others: a value its section cannot hold (1.5 or 2147483648 among
// the ints, a string among the floats, null, a list, 1e400, NaN) is logged with its key and kept
// in the "aside" section ("ints", "floats", "strings" as at the top level, "other" for values
// of no type) while the key reads as absent. Sections the store does not know are kept as they
// are. Key rules (setKeyRules) name the type and range the game reads a key with: a value of
// another type is converted when that is exact (30.0 for an int), else set aside like the
// above, and an out-of-range int is set aside or clamped, each with a log line naming the key;
// past kMaxUnknownKeys keys no rule knows, the rest are set aside with one line. A key given
// twice in one section ({"Coin":555000,"Coin":1}) is trusted in neither: both values are kept
// aside as a list and the key reads as absent.
// A value found under its key with another type than the game reads it as (an int saved among
// the floats) and no rule for the key is logged when read; when a write then replaces it, the
// old value is logged and kept aside rather than lost.
#pragma once

#include <climits>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/storage.h"

namespace engine {

class Log;

// One stored value; a key holds exactly one of the three types.
using PrefValue = std::variant<int, float, std::string>;

// How the game reads one key: its type, and for ints the range it accepts. Out of range, the
// value is clamped into it when `clamp`, else set aside so the key reads as absent.
struct PrefRule {
  enum class Type { Int, Float, String };
  Type type = Type::Int;
  long long min = INT_MIN;
  long long max = INT_MAX;
  bool clamp = false;
};
// The rule of a key, or nothing for a key the rules do not know.
using PrefRules = std::optional<PrefRule> (*)(std::string_view key);

class PrefsStore {
 public:
  static constexpr const char* kFileName = "prefs.json";
  // A larger file is treated as unreadable (kept aside, the backup used).
  static constexpr std::size_t kMaxFileBytes = 4u << 20;
  // Keys no rule knows that a file may bring (past them, the rest is kept aside).
  static constexpr std::size_t kMaxUnknownKeys = 10000;

  // Where open() found the values it started with.
  enum class Source { Main, Backup, Empty };

  // A store that was never opened lives in memory only; flush() then just marks it clean.
  PrefsStore() = default;
  // Does NOT flush: the owner flushes at quit explicitly, so a destructor running during a
  // crash or an error path never writes a half-updated state over a good file.
  ~PrefsStore() = default;
  PrefsStore(const PrefsStore&) = delete;
  PrefsStore& operator=(const PrefsStore&) = delete;
  PrefsStore(PrefsStore&&) = default;
  PrefsStore& operator=(PrefsStore&&) = default;

  // Loads `file` (normally <data folder>/prefs.json), falling back to `file`.bak, else empty.
  // Bad files are logged with their full path and kept aside. Temporary files that a write cut
  // short left in the folder are removed first. Flushes write through `storage`. `log` and
  // `storage` must outlive the store.
  Source open(const std::filesystem::path& file, Log& log, Storage& storage = posixStorage());
  // The rules open() applies to what it loads; set before open().
  void setKeyRules(PrefRules rules) { rules_ = rules; }
  bool isOpen() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

  bool hasKey(std::string_view key) const;
  // A missing key, or a key holding another type, reads as the default (the second is logged,
  // once per key).
  int getInt(std::string_view key, int def = 0) const;
  float getFloat(std::string_view key, float def = 0.0f) const;
  std::string getString(std::string_view key, std::string def = "") const;

  // Writing a key replaces its value; a value of another type under the key is kept aside. A
  // float that is not finite, and a key or string that is not valid UTF-8, are refused with a
  // log line (JSON cannot hold them), leaving the key as it was.
  void setInt(std::string_view key, int value);
  void setFloat(std::string_view key, float value);
  void setString(std::string_view key, std::string value);
  void deleteKey(std::string_view key);
  void deleteAll();

  // Writes the store to disk if anything changed. On failure: logs the path and the reason (once
  // while the reason stays the same), stays dirty (tick() retries after another interval) and
  // leaves the old files intact.
  bool flush();
  bool dirty() const { return dirty_; }
  // Why the latest flush failed.
  const std::string& lastError() const { return lastError_; }
  // Called once per frame with the unscaled frame duration, so pausing the game does not stop
  // saving; flushes once autoFlushSeconds have passed since the first unflushed write.
  void tick(float unscaledSeconds);
  void setAutoFlushSeconds(float seconds) { autoFlushSeconds_ = seconds; }
  float autoFlushSeconds() const { return autoFlushSeconds_; }

  // Every key with its typed value, sorted by key.
  const std::map<std::string, PrefValue, std::less<>>& entries() const { return values_; }
  std::vector<std::string> keys() const;
  // Values displaced by a write of another type, by key (the latest one of each key).
  const std::map<std::string, PrefValue, std::less<>>& aside() const { return aside_; }
  // Values kept aside that have none of the three types (null, a list, 1e400), as JSON text.
  const std::map<std::string, std::string, std::less<>>& asideOther() const { return asideOther_; }

  // The file form of the current values (what flush() writes).
  std::string serialize() const;

 private:
  void set(std::string_view key, PrefValue value);
  template <class T>
  const T* typed(std::string_view key, const char* typeName) const;
  void markDirty();
  void failed(std::string error);
  void note(const std::string& line) const;
  bool loadFile(const std::filesystem::path& file, bool& missing);
  void applyRules();
  bool quarantine(const std::filesystem::path& bad);
  bool retryQuarantine();

  std::map<std::string, PrefValue, std::less<>> values_;
  std::map<std::string, PrefValue, std::less<>> aside_;
  std::map<std::string, std::string, std::less<>> asideOther_;
  // Sections the store does not know, at the top and inside "aside", in file order: name and
  // JSON text, written back unchanged.
  std::vector<std::pair<std::string, std::string>> unknown_;
  std::vector<std::pair<std::string, std::string>> asideUnknown_;
  PrefRules rules_ = nullptr;
  // Keys already logged as read with the wrong type, so a per-frame read logs once.
  mutable std::set<std::string, std::less<>> mistypedReported_;
  std::filesystem::path path_;
  Log* log_ = nullptr;
  Storage* storage_ = &posixStorage();
  // Bad files that could not be moved aside yet; while any remain, nothing is written, because
  // writing would destroy a file nobody has been able to read.
  std::vector<std::filesystem::path> stuck_;
  bool dirty_ = false;
  std::string lastError_;
  float sinceDirty_ = 0.0f;
  float autoFlushSeconds_ = 3.0f;
};

}  // namespace engine

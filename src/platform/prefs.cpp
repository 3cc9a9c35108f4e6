#include "platform/prefs.h"

#include <fcntl.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int kVersion = 1;

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  return fs::path(p.string() + suffix);
}

// Shortest text that reads back as the same float, so the file shows 0.1 and not
// 0.10000000149011612.
// (printf and strtod rather than to_chars: the web toolchain's C++ library has no float to_chars.)
double floatForJson(float value) {
  char buf[64];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    if (std::strtof(buf, nullptr) == value) return std::strtod(buf, nullptr);
  }
  return value;
}

struct Parsed {
  std::map<std::string, PrefValue, std::less<>> values;
  std::string problem;  // empty when the text is a valid store
};

Parsed parseStore(const std::string& text) {
  Parsed out;
  auto bad = [&](std::string problem) {
    out.values.clear();
    out.problem = std::move(problem);
    return out;
  };
  if (text.empty()) return bad("the file is empty");

  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(text);
  } catch (const std::exception& e) {
    return bad(std::string("not valid JSON (") + e.what() + ")");
  }
  if (!doc.is_object()) return bad("the top level is not a JSON object");

  auto version = doc.find("version");
  if (version == doc.end()) return bad("field \"version\" is missing");
  if (!version->is_number_integer() || version->get<long long>() != kVersion) {
    return bad("field \"version\" must be " + std::to_string(kVersion) + ", found " +
               version->dump());
  }

  // Missing sections are simply empty; present ones must have the right shape.
  auto section = [&](const char* name) -> const nlohmann::json* {
    auto it = doc.find(name);
    return it == doc.end() ? nullptr : &*it;
  };
  enum Kind { Ints, Floats, Strings };
  const char* names[] = {"ints", "floats", "strings"};
  for (int kind = Ints; kind <= Strings; ++kind) {
    const char* name = names[kind];
    const nlohmann::json* s = section(name);
    if (!s) continue;
    if (!s->is_object()) return bad(std::string("field \"") + name + "\" must be an object");
    for (auto it = s->begin(); it != s->end(); ++it) {
      const std::string where = std::string("\"") + name + "\".\"" + it.key() + "\"";
      const nlohmann::json& v = it.value();
      PrefValue value;
      if (kind == Ints) {
        if (!v.is_number_integer()) return bad(where + " must be an integer, found " + v.dump());
        bool fits = v.is_number_unsigned()
                        ? v.get<unsigned long long>() <=
                              static_cast<unsigned long long>(std::numeric_limits<int>::max())
                        : (v.get<long long>() >= std::numeric_limits<int>::min() &&
                           v.get<long long>() <= std::numeric_limits<int>::max());
        if (!fits) return bad(where + " does not fit in an int: " + v.dump());
        value = static_cast<int>(v.get<long long>());
      } else if (kind == Floats) {
        if (!v.is_number()) return bad(where + " must be a number, found " + v.dump());
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) {
          return bad(where + " is out of float range: " + v.dump());
        }
        value = static_cast<float>(d);
      } else {
        if (!v.is_string()) return bad(where + " must be a string, found " + v.dump());
        value = v.get<std::string>();
      }
      if (!out.values.emplace(it.key(), std::move(value)).second) {
        return bad("key \"" + it.key() + "\" appears in more than one section");
      }
    }
  }
  return out;
}

// Renames without ever replacing an existing file, so an earlier corrupt copy survives.
bool renameNoReplace(const fs::path& from, const fs::path& to, int& err) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  err = errno;
  if (err != EINVAL && err != ENOSYS) return false;
#endif
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) {
    err = EEXIST;
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  err = errno;
  return false;
}

}  // namespace

void PrefsStore::note(const std::string& line) const {
  if (log_) log_->write("prefs: " + line);
}

PrefsStore::Source PrefsStore::open(const fs::path& file, Log& log, Storage& storage) {
  log_ = &log;
  storage_ = &storage;
  std::error_code ec;
  path_ = fs::absolute(file, ec);
  if (ec) path_ = file;
  values_.clear();
  stuck_.clear();
  dirty_ = false;
  sinceDirty_ = 0.0f;

  const fs::path bak = withSuffix(path_, ".bak");
  bool mainMissing = false;
  if (loadFile(path_, mainMissing)) return Source::Main;

  bool bakMissing = false;
  if (loadFile(bak, bakMissing)) {
    note("loaded the backup " + bak.string() + " in place of " + path_.string());
    // prefs.json is gone or set aside: put a good one back soon.
    markDirty();
    return Source::Backup;
  }
  if (!mainMissing || !bakMissing) {
    note(bakMissing ? "no backup at " + bak.string() + "; starting with empty preferences"
                    : "starting with empty preferences");
  }
  return Source::Empty;
}

bool PrefsStore::loadFile(const fs::path& file, bool& missing) {
  std::error_code ec;
  auto status = fs::symlink_status(file, ec);
  missing = !fs::exists(status);
  if (missing) return false;

  std::string problem;
  std::string text;
  if (fs::is_directory(status)) {
    problem = "is a folder, not a file";
  } else {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
      problem = std::string("cannot be read: ") + std::strerror(errno);
    } else {
      std::ostringstream buf;
      buf << in.rdbuf();
      if (in.bad()) problem = "read failed";
      text = std::move(buf).str();
    }
  }
  if (problem.empty()) {
    Parsed parsed = parseStore(text);
    if (parsed.problem.empty()) {
      values_ = std::move(parsed.values);
      return true;
    }
    problem = std::move(parsed.problem);
  }
  note(file.string() + ": " + problem);
  quarantine(file);
  return false;
}

bool PrefsStore::quarantine(const fs::path& bad) {
  for (int n = 1; n < 100000; ++n) {
    const fs::path aside = withSuffix(bad, ".corrupt-" + std::to_string(n));
    int err = 0;
    if (renameNoReplace(bad, aside, err)) {
      note("kept the unreadable file aside unchanged as " + aside.string());
      return true;
    }
    if (err == EEXIST) continue;
    note("cannot move " + bad.string() + " aside (" + std::strerror(err) +
         "); saving stays off until it can be");
    stuck_.push_back(bad);
    return false;
  }
  note("cannot move " + bad.string() + " aside: no free corrupt-copy name; saving stays off");
  stuck_.push_back(bad);
  return false;
}

bool PrefsStore::retryQuarantine() {
  std::vector<fs::path> stuck;
  stuck.swap(stuck_);
  for (const fs::path& p : stuck) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(p, ec))) continue;  // someone removed it for us
    quarantine(p);
  }
  return stuck_.empty();
}

bool PrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

int PrefsStore::getInt(std::string_view key, int def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int* v = std::get_if<int>(&it->second);
  return v ? *v : def;
}

float PrefsStore::getFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string PrefsStore::getString(std::string_view key, std::string def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : def;
}

void PrefsStore::markDirty() {
  if (!dirty_) sinceDirty_ = 0.0f;
  dirty_ = true;
}

void PrefsStore::set(std::string_view key, PrefValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second == value) {
    return;  // rewriting the same value (the upgrade table saves all 18 levels) is no change
  } else {
    it->second = std::move(value);
  }
  markDirty();
}

void PrefsStore::setInt(std::string_view key, int value) { set(key, value); }

void PrefsStore::setFloat(std::string_view key, float value) {
  if (!std::isfinite(value)) {
    note("refused to store a non-finite float under \"" + std::string(key) + "\"");
    return;
  }
  set(key, value);
}

void PrefsStore::setString(std::string_view key, std::string value) { set(key, std::move(value)); }

void PrefsStore::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  markDirty();
}

void PrefsStore::deleteAll() {
  if (values_.empty()) return;
  values_.clear();
  markDirty();
}

std::vector<std::string> PrefsStore::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

std::string PrefsStore::serialize() const {
  nlohmann::ordered_json ints = nlohmann::ordered_json::object();
  nlohmann::ordered_json floats = nlohmann::ordered_json::object();
  nlohmann::ordered_json strings = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) {
      ints[key] = *i;
    } else if (const float* f = std::get_if<float>(&value)) {
      floats[key] = floatForJson(*f);
    } else {
      strings[key] = std::get<std::string>(value);
    }
  }
  nlohmann::ordered_json doc;
  doc["version"] = kVersion;
  doc["ints"] = std::move(ints);
  doc["floats"] = std::move(floats);
  doc["strings"] = std::move(strings);
  // Replace invalid UTF-8 instead of throwing: a string key from game code must not stop saving.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool PrefsStore::flush() {
  if (!dirty_) return true;
  if (!isOpen()) {
    dirty_ = false;
    return true;
  }
  if (!retryQuarantine()) {
    note("not saving " + path_.string() + ": an unreadable file is still in the way");
    return false;
  }
  std::error_code ec;
  fs::create_directories(path_.parent_path(), ec);

  const std::string content = serialize();
  const fs::path bak = withSuffix(path_, ".bak");
  std::string error;
  // Backup first: if this fails, prefs.json is not touched, so the two never disagree in the
  // direction that would leave the backup older than the main file.
  if (!storage_->replaceFile(bak, content, &error) || !storage_->replaceFile(path_, content, &error) ||
      !storage_->commit(&error)) {
    note("save failed, will retry: " + error);
    return false;
  }
  dirty_ = false;
  sinceDirty_ = 0.0f;
  return true;
}

void PrefsStore::tick(float unscaledSeconds) {
  if (!dirty_) return;
  if (unscaledSeconds > 0.0f) sinceDirty_ += unscaledSeconds;
  if (sinceDirty_ < autoFlushSeconds_) return;
  // A failed save waits another full interval before retrying instead of trying every frame.
  if (!flush()) sinceDirty_ = 0.0f;
}

}  // namespace engine

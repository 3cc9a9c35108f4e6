#include "platform/prefs.h"

#include <fcntl.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/files.h"
#include "platform/json_input.h"
#include "platform/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr int kVersion = 1;

fs::path withSuffix(const fs::path& p, const std::string& suffix) {
  return fs::path(p.string() + suffix);
}

const char* typeName(const PrefValue& v) {
  return std::holds_alternative<int>(v) ? "an int" : std::holds_alternative<float>(v) ? "a float" : "a string";
}

std::string describe(const PrefValue& v) {
  if (const int* i = std::get_if<int>(&v)) return std::to_string(*i);
  if (const float* f = std::get_if<float>(&v)) return nlohmann::json(static_cast<double>(*f)).dump();
  return nlohmann::json(std::get<std::string>(v)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The number written for a float: the shortest text that reads back as the same float, so the
// file shows 0.1 and not 0.10000000149011612. The reader takes the number as a double, then
// the nearest float; where no short text survives that, the float's exact value is written.
// (printf and strtod rather than to_chars: the web toolchain's C++ library has no float to_chars.)
double floatForJson(float value) {
  char buf[64];
  for (int digits = 1; digits <= 9; ++digits) {
    std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(value));
    const double d = std::strtod(buf, nullptr);
    auto back = floatFromDouble(d);
    if (back && sameBits(*back, value)) return d;
  }
  return value;
}

using Values = std::map<std::string, PrefValue, std::less<>>;
using Raw = std::map<std::string, std::string, std::less<>>;
using Sections = std::vector<std::pair<std::string, std::string>>;

std::string jsonText(const nlohmann::json& v) {
  return v.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// What one level of the file ("ints", "floats", "strings" and the rest) held.
struct Level {
  Values values;
  Raw other;         // values none of the three sections can hold, by key
  Sections unknown;  // sections the store does not know
};

// Keys given more than once in one section, with every value given, by section ("ints",
// "aside.floats") and key. A JSON reader keeps only the last of them; the store trusts none.
using Repeats = std::map<std::string, std::map<std::string, nlohmann::json>>;

Repeats repeatedKeys(std::string_view text) {
  std::map<std::string, std::map<std::string, std::vector<nlohmann::json>>> seen;
  std::vector<std::string> keys(1);  // keys[d]: the member being read at depth d
  std::vector<bool> inObject(1, false);  // inObject[d]: depth d holds an object's members
  auto isSection = [](const std::string& k) { return k == "ints" || k == "floats" || k == "strings"; };
  auto member = [&](int d, nlohmann::json& value) {
    if (d == 2 && isSection(keys[1])) seen[keys[1]][keys[2]].push_back(value);
    else if (d == 3 && keys[1] == "aside" && isSection(keys[2])) seen["aside." + keys[2]][keys[3]].push_back(value);
  };
  using Event = nlohmann::json::parse_event_t;
  auto callback = [&](int depth, Event event, nlohmann::json& parsed) {
    const auto d = static_cast<std::size_t>(depth);
    if (keys.size() < d + 2) {
      keys.resize(d + 2);
      inObject.resize(d + 2, false);
    }
    switch (event) {
      case Event::object_start: inObject[d + 1] = true; break;
      case Event::array_start: inObject[d + 1] = false; break;
      case Event::key: keys[d] = parsed.get<std::string>(); break;
      case Event::value:
      case Event::object_end:
      case Event::array_end:
        if (inObject[d]) member(depth, parsed);
        break;
    }
    return true;
  };
  Repeats out;
  try {
    [[maybe_unused]] const auto parsed = nlohmann::json::parse(text, callback, false);
  } catch (const std::exception&) {
    return out;  // the text parsed once already; this is only a guard
  }
  for (auto& [section, byKey] : seen) {
    for (auto& [key, values] : byKey)
      if (values.size() > 1) out[section][key] = nlohmann::json(std::move(values));
  }
  return out;
}

// Reads the sections of `doc` into `out`, one key at a time: a value its section cannot hold
// goes to `out.other` with a note, and the other keys still load. A problem message, or empty,
// for a shape no key can be read from (a section that is not an object). `prefix` goes before
// the section names in messages ("aside." for the aside section).
std::string readSections(const nlohmann::json& doc, const std::string& prefix, const Repeats& repeats, Level& out,
                         std::vector<std::string>& notes) {
  enum Kind { Ints, Floats, Strings };
  const char* names[] = {"ints", "floats", "strings"};
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    const std::string& k = it.key();
    const bool known = k == "ints" || k == "floats" || k == "strings" ||
                       (prefix.empty() ? k == "version" || k == "aside" : k == "other");
    if (!known) {
      out.unknown.emplace_back(k, jsonText(it.value()));
      notes.push_back("kept the unknown section \"" + prefix + k + "\" as it is");
    }
  }
  for (int kind = Ints; kind <= Strings; ++kind) {
    const std::string name = prefix + names[kind];
    auto found = doc.find(names[kind]);
    // Missing sections are simply empty; present ones must have the right shape.
    if (found == doc.end()) continue;
    const nlohmann::json& s = *found;
    if (!s.is_object()) return "field \"" + name + "\" must be an object";
    const auto repeated = repeats.find(name);
    for (auto it = s.begin(); it != s.end(); ++it) {
      const std::string where = "\"" + name + "\".\"" + it.key() + "\"";
      if (repeated != repeats.end()) {
        if (auto r = repeated->second.find(it.key()); r != repeated->second.end()) {
          notes.push_back(where + " is given " + std::to_string(r->second.size()) + " times (" + jsonText(r->second) +
                          "): all of them kept in the \"aside\" section, the key reads as absent");
          out.other[it.key()] = jsonText(r->second);
          continue;
        }
      }
      const nlohmann::json& v = it.value();
      std::optional<PrefValue> value;
      std::string why;
      if (kind == Ints) {
        if (auto i = jsonInt(v)) {
          value = *i;
        } else if (v.is_number_float() && std::isfinite(v.get<double>()) && std::trunc(v.get<double>()) == v.get<double>() &&
                   v.get<double>() >= INT_MIN && v.get<double>() <= INT_MAX) {
          value = static_cast<int>(v.get<double>());
          notes.push_back(where + " = " + jsonText(v) + " is read as the int " + std::to_string(std::get<int>(*value)));
        } else {
          why = v.is_number() ? "does not fit in an int" : "is not an integer";
        }
      } else if (kind == Floats) {
        if (auto f = jsonFloat(v)) value = *f;
        else why = v.is_number() ? "is out of float range" : "is not a number";
      } else {
        if (v.is_string()) value = v.get<std::string>();
        else why = "is not a string";
      }
      if (value && out.values.count(it.key())) {
        value.reset();
        why = "repeats a key of another section";
      }
      if (value) {
        out.values.emplace(it.key(), std::move(*value));
      } else {
        notes.push_back(where + " = " + jsonText(v) + " " + why + ": kept in the \"aside\" section, the key reads as absent");
        out.other[it.key()] = jsonText(v);
      }
    }
  }
  return {};
}

// Bare NaN and Infinity, and numbers beyond a double (1e400), are not JSON, but other tools
// and hand edits write them; each becomes a string holding its text, so that only its key is
// set aside instead of the whole file being unreadable. Nothing when there is none.
std::optional<std::string> quoteNonFiniteNumbers(std::string_view text) {
  std::string out;
  bool changed = false;
  std::size_t i = 0;
  auto quote = [&](std::string_view token) {
    out += '"';
    out += token;
    out += '"';
    i += token.size();
    changed = true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"') j += text[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, text.size());
      out.append(text.substr(i, j - i));
      i = j;
      continue;
    }
    bool word = false;
    for (std::string_view w : {"-Infinity", "Infinity", "-NaN", "NaN"}) {
      if (text.substr(i, w.size()) == w) {
        quote(w);
        word = true;
        break;
      }
    }
    if (word) continue;
    if (c == '-' || (c >= '0' && c <= '9')) {
      std::size_t j = i + 1;
      while (j < text.size() && (std::isdigit(static_cast<unsigned char>(text[j])) || std::strchr(".eE+-", text[j]))) ++j;
      const std::string token(text.substr(i, j - i));
      if (!std::isfinite(std::strtod(token.c_str(), nullptr))) {
        quote(token);
      } else {
        out += token;
        i = j;
      }
      continue;
    }
    out += c;
    ++i;
  }
  if (!changed) return std::nullopt;
  return out;
}

struct Parsed {
  Level top;
  Level aside;
  std::vector<std::string> notes;
  std::string problem;  // empty when the text is a valid store
};

Parsed parseStore(const std::string& text) {
  Parsed out;
  auto bad = [&](std::string problem) {
    out = Parsed{};
    out.problem = std::move(problem);
    return out;
  };
  if (text.empty()) return bad("the file is empty");

  // The store nests three levels (top, "aside", a section) around its values; a value set
  // aside may nest a little itself; anything deeper is not a store.
  constexpr int kMaxDepth = 16;
  std::string error;
  auto parsed = parseUntrustedJson(text, kMaxDepth, false, &error);
  std::optional<std::string> quoted;
  if (!parsed) {
    quoted = quoteNonFiniteNumbers(text);
    if (quoted) parsed = parseUntrustedJson(*quoted, kMaxDepth, false, nullptr);
  }
  if (!parsed) return bad("not valid JSON (" + error + ")");
  const Repeats repeats = repeatedKeys(quoted ? *quoted : text);
  const nlohmann::json& doc = *parsed;
  if (!doc.is_object()) return bad("the top level is not a JSON object");

  auto version = doc.find("version");
  if (version == doc.end()) return bad("field \"version\" is missing");
  if (jsonInteger(*version) != kVersion) {
    return bad("field \"version\" must be " + std::to_string(kVersion) + ", found " + version->dump());
  }
  if (auto problem = readSections(doc, "", repeats, out.top, out.notes); !problem.empty()) return bad(problem);
  if (auto a = doc.find("aside"); a != doc.end()) {
    if (!a->is_object()) return bad("field \"aside\" must be an object");
    if (auto problem = readSections(*a, "aside.", repeats, out.aside, out.notes); !problem.empty()) return bad(problem);
    if (auto o = a->find("other"); o != a->end()) {
      if (!o->is_object()) return bad("field \"aside.other\" must be an object");
      for (auto it = o->begin(); it != o->end(); ++it) out.aside.other.emplace(it.key(), jsonText(it.value()));
    }
  }
  return out;
}

// Adds a member whose key the object does not hold yet (the keys come from a map), without the
// search of every member before it that the object's own insert makes: with tens of thousands
// of keys that search made a flush take minutes.
void appendNew(nlohmann::ordered_json& object, const std::string& key, nlohmann::ordered_json value) {
  auto& members = object.get_ref<nlohmann::ordered_json::object_t&>();
  static_cast<nlohmann::ordered_json::object_t::Container&>(members).emplace_back(key, std::move(value));
}

nlohmann::ordered_json writeSections(const Values& values) {
  nlohmann::ordered_json ints = nlohmann::ordered_json::object();
  nlohmann::ordered_json floats = nlohmann::ordered_json::object();
  nlohmann::ordered_json strings = nlohmann::ordered_json::object();
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value)) {
      appendNew(ints, key, *i);
    } else if (const float* f = std::get_if<float>(&value)) {
      appendNew(floats, key, floatForJson(*f));
    } else {
      appendNew(strings, key, std::get<std::string>(value));
    }
  }
  nlohmann::ordered_json doc;
  doc["ints"] = std::move(ints);
  doc["floats"] = std::move(floats);
  doc["strings"] = std::move(strings);
  return doc;
}

// Text that came from the file as valid JSON parses back; the guard keeps saving from throwing.
nlohmann::ordered_json rawJson(const std::string& text) {
  auto v = nlohmann::ordered_json::parse(text, nullptr, false);
  return v.is_discarded() ? nlohmann::ordered_json(text) : v;
}

void writeUnknown(nlohmann::ordered_json& doc, const Sections& sections) {
  for (const auto& [name, text] : sections) {
    if (!doc.contains(name)) doc[name] = rawJson(text);
  }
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
  aside_.clear();
  asideOther_.clear();
  unknown_.clear();
  asideUnknown_.clear();
  mistypedReported_.clear();
  stuck_.clear();
  dirty_ = false;
  sinceDirty_ = 0.0f;

  for (const fs::path& stale : removeStaleTempFiles(path_.parent_path())) {
    note("removed " + stale.string() + ", left by a write that was cut short");
  }

  const fs::path bak = withSuffix(path_, ".bak");
  bool mainMissing = false;
  if (loadFile(path_, mainMissing)) {
    applyRules();
    return Source::Main;
  }

  bool bakMissing = false;
  if (loadFile(bak, bakMissing)) {
    applyRules();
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
  missing = !fs::exists(fs::symlink_status(file, ec));
  if (missing) return false;

  std::string problem;
  if (auto text = readFileLimited(file, kMaxFileBytes, &problem)) {
    Parsed parsed = parseStore(*text);
    if (parsed.problem.empty()) {
      for (const std::string& n : parsed.notes) note(file.string() + ": " + n);
      values_ = std::move(parsed.top.values);
      asideOther_ = std::move(parsed.top.other);
      unknown_ = std::move(parsed.top.unknown);
      aside_ = std::move(parsed.aside.values);
      // A value set aside earlier keeps its place unless this file set a newer one aside.
      asideOther_.merge(parsed.aside.other);
      asideUnknown_ = std::move(parsed.aside.unknown);
      // Whatever was set aside is written into the file soon, so the file says so too.
      if (!parsed.notes.empty()) markDirty();
      return true;
    }
    problem = file.string() + ": " + parsed.problem;
  }
  note(problem);
  quarantine(file);
  return false;
}

void PrefsStore::applyRules() {
  if (!rules_) return;
  std::size_t unknown = 0, unknownAside = 0;
  for (auto it = values_.begin(); it != values_.end();) {
    const std::optional<PrefRule> rule = rules_(it->first);
    if (!rule) {
      // Far more keys than the game ever writes (another program's, a hand edit's) would make
      // every flush of the session large: past the first kMaxUnknownKeys they wait aside.
      if (++unknown > kMaxUnknownKeys) {
        aside_[it->first] = std::move(it->second);
        it = values_.erase(it);
        ++unknownAside;
        continue;
      }
      ++it;
      continue;
    }
    const PrefValue was = it->second;
    const std::string where = "\"" + it->first + "\" = " + describe(was);
    std::optional<PrefValue> now;
    if (rule->type == PrefRule::Type::Int) {
      if (const int* i = std::get_if<int>(&was)) {
        now = *i;
      } else if (const float* f = std::get_if<float>(&was); f && std::trunc(*f) == *f && *f >= -2147483648.0f && *f < 2147483648.0f) {
        now = static_cast<int>(*f);
      }
      if (now && (std::get<int>(*now) < rule->min || std::get<int>(*now) > rule->max)) {
        const int v = std::get<int>(*now);
        if (rule->clamp) {
          now = static_cast<int>(std::clamp<long long>(v, rule->min, rule->max));
          note(where + " is out of its range " + std::to_string(rule->min) + ".." + std::to_string(rule->max) +
               ": it is read as " + describe(*now));
        } else {
          now.reset();
        }
      }
    } else if (rule->type == PrefRule::Type::Float) {
      if (const float* f = std::get_if<float>(&was)) now = *f;
      else if (const int* i = std::get_if<int>(&was); i && static_cast<double>(static_cast<float>(*i)) == static_cast<double>(*i))
        now = static_cast<float>(*i);
    } else if (std::holds_alternative<std::string>(was)) {
      now = was;
    }
    if (!now) {
      note(where + " is not a value the game can read there: kept in the \"aside\" section, the key reads as absent");
      aside_[it->first] = was;
      it = values_.erase(it);
      markDirty();
      continue;
    }
    if (*now != was) {
      if (now->index() != was.index()) note(where + " is read as " + describe(*now));
      it->second = *now;
      markDirty();
    }
    ++it;
  }
  if (unknownAside > 0) {
    note(std::to_string(unknownAside) + " keys the game does not read, past the first " + std::to_string(kMaxUnknownKeys) +
         ", are kept in the \"aside\" section");
    markDirty();
  }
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

template <class T>
const T* PrefsStore::typed(std::string_view key, const char* wanted) const {
  auto it = values_.find(key);
  if (it == values_.end()) return nullptr;
  const T* v = std::get_if<T>(&it->second);
  if (!v && mistypedReported_.emplace(key).second) {
    note("\"" + std::string(key) + "\" holds " + typeName(it->second) + " (" + describe(it->second) +
         "), read as " + wanted + ": the default is used and the value left alone");
  }
  return v;
}

int PrefsStore::getInt(std::string_view key, int def) const {
  const int* v = typed<int>(key, "an int");
  return v ? *v : def;
}

float PrefsStore::getFloat(std::string_view key, float def) const {
  const float* v = typed<float>(key, "a float");
  return v ? *v : def;
}

std::string PrefsStore::getString(std::string_view key, std::string def) const {
  const std::string* v = typed<std::string>(key, "a string");
  return v ? *v : def;
}

void PrefsStore::markDirty() {
  if (!dirty_) sinceDirty_ = 0.0f;
  dirty_ = true;
}

void PrefsStore::set(std::string_view key, PrefValue value) {
  const std::string* text = std::get_if<std::string>(&value);
  if (!validUtf8(std::string(key)) || (text && !validUtf8(*text))) {
    note("refused to store a key or string that is not valid UTF-8");
    return;
  }
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second == value) {
    return;  // rewriting the same value (the upgrade table saves all 18 levels) is no change
  } else {
    if (it->second.index() != value.index()) {
      note("\"" + it->first + "\" held " + typeName(it->second) + " (" + describe(it->second) + "), now " +
           typeName(value) + ": the old value is kept in the \"aside\" section of the file");
      aside_[it->first] = std::move(it->second);
      mistypedReported_.erase(it->first);
    }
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
  nlohmann::ordered_json doc;
  doc["version"] = kVersion;
  doc.update(writeSections(values_));
  writeUnknown(doc, unknown_);
  if (!aside_.empty() || !asideOther_.empty() || !asideUnknown_.empty()) {
    nlohmann::ordered_json aside = writeSections(aside_);
    if (!asideOther_.empty()) {
      nlohmann::ordered_json other = nlohmann::ordered_json::object();
      for (const auto& [key, text] : asideOther_) appendNew(other, key, rawJson(text));
      aside["other"] = std::move(other);
    }
    writeUnknown(aside, asideUnknown_);
    doc["aside"] = std::move(aside);
  }
  // Strings are checked on the way in; replacing stays as a guard so saving can never throw.
  return doc.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool PrefsStore::flush() {
  if (!dirty_) return true;
  if (!isOpen()) {
    dirty_ = false;
    return true;
  }
  if (!retryQuarantine()) {
    failed("not saving " + path_.string() + ": an unreadable file is still in the way");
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
    failed(std::move(error));
    return false;
  }
  if (!lastError_.empty()) note("saved again after failing: " + path_.string());
  lastError_.clear();
  dirty_ = false;
  sinceDirty_ = 0.0f;
  return true;
}

void PrefsStore::failed(std::string error) {
  // A folder that stays read-only fails every few seconds for the whole session: the log hears
  // of it once, and again only when the reason changes.
  if (error != lastError_) note("save failed, will retry: " + error);
  lastError_ = std::move(error);
}

void PrefsStore::tick(float unscaledSeconds) {
  if (!dirty_) return;
  if (unscaledSeconds > 0.0f) sinceDirty_ += unscaledSeconds;
  if (sinceDirty_ < autoFlushSeconds_) return;
  // A failed save waits another full interval before retrying instead of trying every frame.
  if (!flush()) sinceDirty_ = 0.0f;
}

}  // namespace engine

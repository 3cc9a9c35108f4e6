// The preferences file. An input is prefs.json, then optionally a line "@@ bak" and its backup.
// Besides not crashing, the store must keep an unreadable file aside byte for byte, and every
// value it loaded must read back equal after a flush. The store reads with the game's own key
// rules (types and ranges), as the game does.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <variant>

#include "app/saved_keys.h"
#include "fuzz_input.h"
#include "platform/log.h"
#include "platform/prefs.h"

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string.
std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Floats are compared by their bits: == would reject a NaN that came back intact and would take
// -0.0 for 0.0.
bool same(const engine::PrefValue& a, const engine::PrefValue& b) {
  const float* fa = std::get_if<float>(&a);
  const float* fb = std::get_if<float>(&b);
  if (fa && fb) return std::memcmp(fa, fb, sizeof(float)) == 0;
  return a == b;
}

// The sizes are compared first because std::equal walks `b` for as long as `a` lasts. Both maps
// are sorted by key, so equal maps line up pair by pair.
bool same(const std::map<std::string, engine::PrefValue, std::less<>>& a,
          const std::map<std::string, engine::PrefValue, std::less<>>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) {
           return x.first == y.first && same(x.second, y.second);
         });
}

void check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "prefs fuzz: %s\n", what);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Scratch scratch;
  scratch.clear();
  const fuzz::Parts parts = fuzz::split(data, size);
  const fs::path file = scratch.path() / "prefs.json";
  fuzz::write(file, parts.first);
  std::string bak;
  bool hasBak = false;
  for (const auto& [name, text] : parts.named) {
    if (name != "bak" || hasBak) continue;
    hasBak = true;
    bak = text;
    fuzz::write(scratch.path() / "prefs.json.bak", text);
  }

  engine::Log log;
  engine::PrefsStore store;
  store.setKeyRules(&app::savedKeyRule);
  const auto source = store.open(file, log);
  if (source != engine::PrefsStore::Source::Main) {
    check(readAll(scratch.path() / "prefs.json.corrupt-1") == parts.first, "the unreadable main file was not kept aside whole");
    if (source == engine::PrefsStore::Source::Empty && hasBak) {
      check(readAll(scratch.path() / "prefs.json.bak.corrupt-1") == bak, "the unreadable backup was not kept aside whole");
    }
  }
  store.setInt("fuzz.touched", 1);
  const auto values = store.entries();
  const auto aside = store.aside();
  check(store.flush(), "flush failed");
  engine::PrefsStore again;
  again.setKeyRules(&app::savedKeyRule);
  check(again.open(file, log) == engine::PrefsStore::Source::Main, "the flushed file does not load");
  check(same(again.entries(), values), "a value read back different");
  check(same(again.aside(), aside), "a value kept aside read back different");
  return 0;
}

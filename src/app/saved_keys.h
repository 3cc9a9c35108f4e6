// The keys the game keeps in the preferences store, with the type and range each is read with,
// so that a damaged or hand-edited prefs.json is read key by key (see PrefRule).
#pragma once

#include "platform/prefs.h"

namespace app {

// The rule of one key, or nothing for a key the game does not read.
std::optional<engine::PrefRule> savedKeyRule(std::string_view key);

}  // namespace app

// Multicast lists of parameterless callbacks, run in the order they were appended. The game
// root drives its per-frame, physics-step and GUI lists with them.
#pragma once

#include <functional>
#include <vector>

namespace game {

using ApplicationVoidCallback = std::function<void()>;

class CallbackList {
 public:
  void Append(ApplicationVoidCallback callback) { entries_.push_back(std::move(callback)); }
  bool Empty() const { return entries_.empty(); }
  std::size_t Count() const { return entries_.size(); }
  // Entries appended while the list runs are called from the next run on.
  void Run() const {
    const std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n; ++i) entries_[i]();
  }
  void Clear() { entries_.clear(); }  // for a fresh world in tests; the game never clears

 private:
  std::vector<ApplicationVoidCallback> entries_;
};

}  // namespace game

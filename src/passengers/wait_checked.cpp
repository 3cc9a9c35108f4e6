/*
 * Keeps one passenger reference per class, reached through the static instance. A class without a
 * slot reads as empty and is ignored on writing.
 */
#include "passengers/wait_checked.h"

#include "passengers/ai_cus.h"

namespace game {

void WaitChecked::onCreate() {
  instance = this;
  isWaiting.assign(3, nullptr);
}

void WaitChecked::onDestroyed() {
  // A newer instance may have taken over already; its pointer must survive this one's end.
  if (instance == this) instance = nullptr;
}

AICus* WaitChecked::Waiting(int classNum) const {
  if (classNum < 0 || static_cast<std::size_t>(classNum) >= isWaiting.size()) return nullptr;
  return isWaiting[static_cast<std::size_t>(classNum)].get();
}

void WaitChecked::SetWaiting(int classNum, AICus* cus) {
  if (classNum < 0 || static_cast<std::size_t>(classNum) >= isWaiting.size()) return;
  isWaiting[static_cast<std::size_t>(classNum)] = cus;
}

void WaitChecked::Register(engine::ComponentRegistry& r) { r.add<WaitChecked>("WaitChecked"); }

}  // namespace game

// The hired check-in clerk: appears when the counter's clerk holder is first switched on, walks
// to its place behind the counter in 1 s and works there from then on, showing its own
// progress bar.
//
// Layout: the clerk is a child of the clerk holder, which is child 3 of the counter.
#pragma once

#include "platform/animator.h"
#include "platform/registry.h"
#include "platform/ui.h"

namespace game {

class CheckedTrigger;

class AIChecked : public engine::Component {
 public:
  engine::Ref<engine::Animator> anm;
  engine::Ref<engine::Image> progressImg;

  void Init(CheckedTrigger& tarTrigger);
  // Shows the bar (it stays shown from then on) filled to `progress`.
  void OpenAndChangeCheckProgressBar(float progress);

  void onCreate() override;

  static void Register(engine::ComponentRegistry& r);
};

}  // namespace game

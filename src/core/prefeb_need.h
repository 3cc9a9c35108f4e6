// The template holder: the templates other components clone (coin, fuel barrel, worker and the
// holder of passenger reaction effects), all set in level data.
#pragma once

#include "platform/registry.h"

namespace game {

class PrefebNeed : public engine::Component {
 public:
  engine::Ref<engine::GameObject> coinPF;
  engine::Ref<engine::GameObject> oil;
  engine::Ref<engine::GameObject> worker;
  engine::Ref<engine::GameObject> emo;

  void Init() {}

  static void Register(engine::ComponentRegistry& r) {
    r.add<PrefebNeed>("PrefebNeed")
        .field("coinPF", &PrefebNeed::coinPF, engine::Required)
        .field("oil", &PrefebNeed::oil, engine::Required)
        .field("worker", &PrefebNeed::worker, engine::Required)
        .field("emo", &PrefebNeed::emo, engine::Required);
  }
};

}  // namespace game

#include <benchmark/benchmark.h>

#include "platform/physics.h"
#include "platform/world.h"

namespace {

// Counts stays so the event path is part of what is measured.
class StayCounter : public engine::Component {
 public:
  long long stays = 0;
  void onTriggerStay(engine::Collider&) override { ++stays; }
};

}  // namespace

// 10 movers walking among 300 trigger zones laid out on a floor grid like a level's pads,
// stations and counters; one physics step (trigger pass) per iteration.
static void BM_PhysicsStep(benchmark::State& state) {
  engine::World world;
  const int zones = static_cast<int>(state.range(0));
  for (int i = 0; i < zones; ++i) {
    auto& site = world.createObject("Site" + std::to_string(i));
    site.setPosition({static_cast<float>(i % 20) * 3.0f, 0.0f, static_cast<float>(i / 20) * 3.0f});
    auto& zone = world.createObject("Zone", &site);
    zone.setLocalEulerAngles({0.0f, static_cast<float>(i * 17 % 90), 0.0f});
    zone.addComponent<StayCounter>();
    auto& box = zone.addComponent<engine::BoxCollider>();
    box.size = {2.0f, 1.0f, 2.0f};
    box.isTrigger = true;
  }
  std::vector<engine::GameObject*> movers;
  for (int i = 0; i < 10; ++i) {
    auto& m = world.createObject("Mover" + std::to_string(i));
    m.setPosition({i * 5.5f, 0.0f, i * 4.0f});
    m.addComponent<engine::Body>();
    auto& cap = m.addComponent<engine::CapsuleCollider>();
    cap.radius = 0.4f;
    cap.height = 1.8f;
    movers.push_back(&m);
  }
  world.step();
  int tick = 0;
  for (auto _ : state) {
    // Small moves so pairs enter, stay and leave over the run.
    const float dx = (tick++ % 200 < 100) ? 0.05f : -0.05f;
    for (auto* m : movers) m->translate({dx, 0.0f, 0.0f});
    world.physics().step();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhysicsStep)->Arg(300);

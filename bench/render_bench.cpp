// Frames per second of the window drawing a few thousand shapes. Needs a display (Xvfb will do);
// without one the benchmark reports an error instead of a number.
#include <benchmark/benchmark.h>

#include "platform/engine.h"
#include "render/window.h"

static void BM_RenderFrame(benchmark::State& state) {
  engine::World world;
  auto& cam = world.createObject("Camera");
  cam.setPosition({1, 30, -25});
  cam.lookAt({0, 0, 10});
  cam.addComponent<engine::Camera>();
  auto& sun = world.createObject("Sun");
  sun.setEulerAngles({50, 35, 0});
  sun.addComponent<engine::Light>();
  const engine::Shape shapes[] = {engine::Shape::Box, engine::Shape::RoundedBox, engine::Shape::Cylinder,
                                  engine::Shape::Sphere, engine::Shape::Capsule};
  for (int i = 0; i < state.range(0); ++i) {
    auto& o = world.createObject("O" + std::to_string(i));
    o.setPosition({static_cast<float>(i % 60) - 30.0f, 0.5f, static_cast<float>(i / 60)});
    o.setLocalScale(glm::vec3(0.6f));
    auto& r = o.addComponent<engine::MeshRenderer>();
    r.shape = shapes[i % 5];
    r.material.color = glm::vec4(0.3f + 0.1f * static_cast<float>(i % 7), 0.6f, 0.8f, 1.0f);
  }
  std::string error;
  auto window = render::Window::open(world, render::WindowOptions{}, &error);
  if (!window) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) window->frame(1.0f / 60.0f);
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RenderFrame)->Arg(3000)->Unit(benchmark::kMillisecond)->UseRealTime();

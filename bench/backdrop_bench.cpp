// One frame of the animated backdrop, measured on the CPU: the scene's shapes for a clock
// time (the goal is well under 1 ms per frame, the frame budget being 41 ms).
#include <benchmark/benchmark.h>

#include "ui/backdrop_scene.h"

namespace {

void BM_BackdropScene(benchmark::State& state) {
  orv::BackdropScene scene;
  orv::LogoScene logo;
  const orv::SceneRect window{0, 0, 1040, 620};
  double t = 0;
  for (auto _ : state) {
    orv::build_backdrop_scene(window, t, scene);
    orv::build_logo_scene(window, 800, 229, logo);
    benchmark::DoNotOptimize(scene.embers.data());
    benchmark::DoNotOptimize(logo.shadow.idx.data());
    t += 0.041;
  }
}
BENCHMARK(BM_BackdropScene)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

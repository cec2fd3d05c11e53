// One frame of the animated backdrop, measured on the CPU (the goal is well under 1 ms; the
// frame budget is 41 ms): the scene's shapes for a clock time, and the same scene painted
// into the toolkit's background draw list (meshes built, nothing sent to a GPU).
#include <benchmark/benchmark.h>
#include <imgui.h>

#include "ui/backdrop.h"
#include "ui/models/backdrop_scene.h"

namespace {

const orv::SceneRect WINDOW{0, 0, 1040, 620};

void BM_BackdropScene(benchmark::State& state) {
  orv::BackdropScene scene;
  orv::LogoScene logo;
  double t = 0;
  for (auto _ : state) {
    orv::build_backdrop_scene(WINDOW, t, scene);
    orv::build_logo_scene(WINDOW, 800, 229, logo);
    benchmark::DoNotOptimize(scene.embers.data());
    benchmark::DoNotOptimize(logo.shadow.idx.data());
    t += 0.041;
  }
}
BENCHMARK(BM_BackdropScene)->Unit(benchmark::kMicrosecond);

void BM_BackdropPaint(benchmark::State& state) {
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.DisplaySize = ImVec2(1040, 620);
  unsigned char* pixels = nullptr;
  int w = 0, h = 0;
  io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);  // the white pixel the meshes use
  io.Fonts->SetTexID(ImTextureID(1));
  const orv::ui::WindowRect rect{0, 0, 1040, 620};
  const orv::ui::Texture hero{ImTextureID(2), ImVec2(501, 901)};
  double t = 0;
  for (auto _ : state) {
    io.DeltaTime = 0.041f;
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    orv::ui::paint_backdrop(dl, rect, t, hero);
    benchmark::DoNotOptimize(dl->VtxBuffer.Data);
    state.counters["vertices"] = double(dl->VtxBuffer.Size);
    ImGui::EndFrame();
    t += 0.041;
  }
  ImGui::DestroyContext();
}
BENCHMARK(BM_BackdropPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

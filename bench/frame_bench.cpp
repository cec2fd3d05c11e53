// CPU cost of the window's frames, without a window: the toolkit runs headless and the
// draw data is built but not rendered. Prints milliseconds per frame for a few demo states
// (the backdrop is rebuilt from the clock every frame, so it dominates the idle cost).
//   cmake --build build/linux --target frame_bench && build/linux/bench/frame_bench
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <imgui.h>

#include "core/demo.h"
#include "ui/app.h"

namespace {

double run_frames(orv::ui::LauncherApp& app, orv::ui::GuiContext& ctx, int frames, std::size_t* vertices) {
  ImGuiIO& io = ImGui::GetIO();
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) {
    io.DisplaySize = ImVec2(1040, 620);
    io.DeltaTime = 1.f / 24.f;
    ImGui::NewFrame();
    ctx.begin_frame();
    app.update(ctx);
    ImGui::Render();
  }
  const auto t1 = std::chrono::steady_clock::now();
  if (vertices) *vertices = std::size_t(ImGui::GetDrawData()->TotalVtxCount);
  return std::chrono::duration<double, std::milli>(t1 - t0).count() / frames;
}

}  // namespace

int main() {
  const auto tmp = std::filesystem::temp_directory_path() / "orvandel-frame-bench";
  std::filesystem::create_directories(tmp);
  std::printf("%-16s %12s %10s\n", "demo state", "ms / frame", "vertices");
  for (const char* state : {"ready", "downloading", "install"}) {
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    orv::ui::GuiContext ctx(nullptr);
    orv::LauncherConfig cfg;
    cfg.install_dir = tmp;
    cfg.launcher_dir = tmp;
    {
      orv::ui::LauncherApp app(ctx, cfg, orv::build_demo_data(state), std::nullopt, {"orvandel"});
      unsigned char* px = nullptr;
      int w = 0, h = 0;
      ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&px, &w, &h);  // the atlas is built, never uploaded
      run_frames(app, ctx, 30, nullptr);                      // warm-up
      std::size_t vtx = 0;
      const double ms = run_frames(app, ctx, 600, &vtx);
      std::printf("%-16s %12.3f %10zu\n", state, ms, vtx);
    }
    ImGui::DestroyContext();
  }
  return 0;
}

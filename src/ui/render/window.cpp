#include "ui/render/window.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <imgui.h>

#include "core/embedded.h"
#include "ui/render/renderer.h"

namespace orv::ui {

namespace {

platform::WindowShell* g_shell = nullptr;

void* gl_getter(const char* name) { return g_shell ? g_shell->gl_proc(name) : nullptr; }

double now_s() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

double GuiContext::time() const { return ImGui::GetCurrentContext() ? ImGui::GetTime() : 0.0; }

void GuiContext::copy_text(std::string_view text) const {
  std::string s(text);
  ImGui::SetClipboardText(s.c_str());
}

platform::WindowOptions launcher_window_options() {
  platform::WindowOptions o;
  o.title = "Orvandel";
  o.app_id = "Orvandel";
  o.width = 1040;
  o.height = 620;
  o.resizable = false;
  o.decorated = false;
  if (auto png = embedded::asset("window-icon"); !png.empty()) {
    if (auto img = decode_png(png)) {
      o.icon_width = img->width;
      o.icon_height = img->height;
      o.icon_rgba = std::move(img->pixels);
    }
  }
  return o;
}

MaybeError run_window(const platform::WindowOptions& options, AppCreator creator) {
  auto shell_r = platform::create_window_shell(options);
  if (!shell_r) return shell_r.error();
  std::unique_ptr<platform::WindowShell> shell = std::move(shell_r.value());
  g_shell = shell.get();

  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  // The launcher keeps nothing through the toolkit's settings file: its windows are fixed.
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
  shell->init_gui_backend();

  auto renderer_r = Renderer::create(&gl_getter);
  if (!renderer_r) return renderer_r.error();
  std::unique_ptr<Renderer> renderer = std::move(renderer_r.value());
  set_current_renderer(renderer.get());

  GuiContext ctx(shell.get());
  std::unique_ptr<WindowApp> app = creator(ctx);
  if (!io.Fonts->IsBuilt() || !io.Fonts->TexID) renderer->upload_font_atlas();

  double next_frame = now_s();  // the first frame comes at once
  while (true) {
    const double wait = next_frame - now_s();
    shell->wait_events(wait > 0 ? wait : 0);
    if (shell->close_requested()) break;

    shell->new_gui_frame();
    app->before_frame();
    ImGui::NewFrame();
    ctx.begin_frame();
    app->update(ctx);
    ImGui::Render();

    int fw = 0, fh = 0;
    shell->framebuffer_size(fw, fh);
    float clear[4];
    app->clear_color(clear);
    renderer->render(ImGui::GetDrawData(), fw, fh, clear[0], clear[1], clear[2], clear[3]);
    if (ctx.screenshot_wanted() && fw > 0 && fh > 0) {
      RgbaImage img;
      img.width = fw;
      img.height = fh;
      img.pixels = renderer->read_pixels(fw, fh);
      // The window is opaque; a framebuffer without alpha bits must not give a clear picture.
      for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
      ctx.deliver_screenshot(std::move(img));
    }
    shell->swap_buffers();
    if (ctx.close_requested()) break;

    double after = ctx.repaint_after();
    if (ctx.has_delivery()) after = 0;  // the picture is handed over on the next frame
    // Input arriving meanwhile wakes the loop earlier; without any request the window
    // still looks at its state twice a second.
    if (!(after < 0.5)) after = 0.5;
    next_frame = now_s() + (after > 0 ? after : 0);
  }

  // Closing ends the process at once: no thread is waited for (the install state and the
  // settings are always written through a temporary name, so they stay whole).
  shell.reset();
  std::fflush(stdout);
  std::fflush(stderr);
  std::_Exit(0);
}

}  // namespace orv::ui

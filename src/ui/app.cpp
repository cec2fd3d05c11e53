#include "ui/app.h"

#include "core/embedded.h"
#include "ui/theme.h"

namespace orv::ui {

namespace {

Texture load_picture(const char* name) {
  Texture t;
  t.id = load_art_texture(name, embedded::asset(name), &t.size);
  return t;
}

}  // namespace

LauncherApp::LauncherApp(GuiContext& ctx, LauncherConfig cfg, std::optional<std::string> screenshot_path,
                         std::vector<std::string> arguments)
    : config(std::move(cfg)), screenshot(std::move(screenshot_path)), args(std::move(arguments)) {
  (void)ctx;
  apply_theme();
  hero_art = load_picture("kiln-orvandel");
  title_logo = load_picture("title-logo");
  progress = new_job_progress();
  tab = start_tab(args);
}

LauncherApp::~LauncherApp() = default;

bool LauncherApp::is_busy() const {
  if (demo) return progress && progress->snapshot().label.has_value();
  return false;
}

}  // namespace orv::ui

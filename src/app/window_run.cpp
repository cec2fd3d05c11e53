// The window side of the entry: the sample record that `--demo` names, then the window.
#include "app/window_entry.h"
#include "core/demo.h"
#include "ui/render/launcher_window.h"

namespace orv {

int run_window(const LauncherConfig& config, const StartOptions& options, const Args& args) {
  std::optional<DemoData> demo;
  if (options.demo_state) demo = build_demo_data(*options.demo_state);
  return ui::run_launcher_window(config, std::move(demo), options.screenshot_path, args);
}

}  // namespace orv

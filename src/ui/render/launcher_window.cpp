#include "ui/render/launcher_window.h"

#include "platform/std_streams.h"
#include "ui/app.h"
#include "ui/render/window.h"

namespace orv::ui {

int run_launcher_window(const LauncherConfig& config, std::optional<DemoData> demo,
                        std::optional<std::string> screenshot_path, const std::vector<std::string>& args) {
  // The creator owns the configuration, the demo record and the screenshot path; the shell
  // calls it once, when the window and its context exist.
  AppCreator creator = [config, demo = std::move(demo), screenshot_path,
                        args](GuiContext& ctx) mutable -> std::unique_ptr<WindowApp> {
    return std::make_unique<LauncherApp>(ctx, config, std::move(demo), screenshot_path, args);
  };
  MaybeError e = run_window(launcher_window_options(), std::move(creator));
  if (e) {
    platform::write_std(platform::StdStream::Err, "Error: " + *e + "\n");
    return 1;
  }
  return 0;
}

}  // namespace orv::ui

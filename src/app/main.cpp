// Process entry: start options, the settings file, the one-shot modes, then the window.
#include <optional>
#include <string>
#include <vector>

#include "app/mode_table.h"
#include "base/utf8.h"
#include "core/cli.h"
#include "core/config.h"
#include "core/demo.h"
#include "core/icon.h"
#include "platform/self.h"
#include "ui/render/launcher_window.h"

namespace orv {
namespace {

// The folder of the running executable; "." when it cannot be told.
fs::path launcher_folder() {
  const auto exe = platform::current_exe_path();
  if (!exe || !exe->has_parent_path() || exe->parent_path().empty()) return fs::path(".");
  return exe->parent_path();
}

// Without a mode the launcher opens its window with the configuration, the sample
// record that `--demo` names and the `--screenshot` path.
int run_window(const LauncherConfig& config, const std::optional<std::string>& demo_state,
               const std::optional<std::string>& screenshot_path, const Args& args) {
  std::optional<DemoData> demo;
  if (demo_state) demo = build_demo_data(*demo_state);
  return ui::run_launcher_window(config, std::move(demo), screenshot_path, args);
}

int launcher_main(int argc, char** argv) {
  const Args args = platform::command_line_args(argc, argv);

  // Start options, read before anything else; `--write-icon` ends the run at once.
  std::optional<std::string> demo_state;
  std::optional<std::string> screenshot_path;
  if (!args.empty()) {
    demo_state = flag_value(args, "--demo");
    screenshot_path = flag_value(args, "--screenshot");
    if (const auto icon = flag_value(args, "--write-icon")) return write_icon(u8path(*icon)) ? 1 : 0;
  }

  const fs::path launcher_dir = launcher_folder();
  const LauncherConfig config = resolve_config(launcher_dir, read_settings(launcher_dir));

  if (const std::optional<int> code = run_first_mode(launcher_modes(), args, config)) return *code;
  return run_window(config, demo_state, screenshot_path, args);
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) { return orv::launcher_main(argc, argv); }

// Process entry: start options, the settings file, the one-shot modes, then the window.
#include <optional>
#include <string>
#include <vector>

#include "build_config.h"
#include "core/cli.h"
#include "core/config.h"
#include "core/demo.h"
#include "core/icon.h"
#include "core/locks.h"
#include "core/tool_mode.h"
#include "core/utf8.h"
#include "game/game_modes.h"
#include "install/drive.h"
#include "install/me3.h"
#include "install/update_command.h"
#include "platform/self.h"
#include "reports/after_game.h"
#include "ui/launcher_window.h"

namespace orv {
namespace {

// The one-shot modes, tested in this order; the first one present runs and ends the
// process. To add a mode, put its row in its place below (one line) and include the
// header that declares its function. A mode with two spellings gets two rows.
const std::vector<Mode> MODES = {
    {"--tool", ModeValue::Required, run_tool_mode},
    // {"--move-install", ModeValue::Required, run_move_install_mode},
    // {"--logs-zip", ModeValue::Required, run_logs_zip_mode},
    // {"--send-logs", ModeValue::None, run_send_logs_mode},
    // {"--report-zip", ModeValue::Required, run_report_mode},
    // {"--send-report", ModeValue::None, run_report_mode},
    {"--start-over", ModeValue::Required, run_start_over_mode},
    {"--check-steam", ModeValue::None, run_check_steam_mode},
    {"--check-drive", ModeValue::Optional, run_check_drive_mode},
    {"--after-game", ModeValue::None, run_after_game_mode},
    {"--install-me3", ModeValue::Optional, run_install_me3_mode},
    {"--check-saves", ModeValue::None, run_check_saves_mode},
    {"--prepare-saves", ModeValue::None, run_check_saves_mode},
    // {"--uninstall", ModeValue::None, run_uninstall_mode},
    {"--check-locks", ModeValue::None, run_check_locks},
    {"--update", ModeValue::None, run_update_mode},
};

// The folder of the running executable; "." when it cannot be told.
fs::path launcher_folder() {
  const auto exe = platform::current_exe_path();
  if (!exe || !exe->has_parent_path() || exe->parent_path().empty()) return fs::path(".");
  return exe->parent_path();
}

[[maybe_unused]] void print_usage() {
  std::string text = "Orvandel launcher " ORVANDEL_VERSION "\none-shot modes:";
  for (const Mode& m : MODES) {
    text += "\n  ";
    text += m.option;
    if (m.value == ModeValue::Required) text += " <value>";
    if (m.value == ModeValue::Optional) text += " [value]";
  }
  print_out(text);
}

// Without a mode the launcher opens its window with the configuration, the sample
// record that `--demo` names and the `--screenshot` path.
int run_window_or_usage(const LauncherConfig& config, const std::optional<std::string>& demo_state,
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

  if (const std::optional<int> code = run_first_mode(MODES, args, config)) return *code;
  return run_window_or_usage(config, demo_state, screenshot_path, args);
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) { return orv::launcher_main(argc, argv); }

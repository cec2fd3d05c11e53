#include "app/mode_table.h"

#include "app/modes.h"
#include "core/process_list.h"

namespace orv {

std::optional<int> run_first_mode(const std::vector<Mode>& modes, const Args& args, const LauncherConfig& config,
                                  const std::optional<SettledMove>& settled_move) {
  if (args.empty()) return std::nullopt;
  for (const Mode& m : modes) {
    if (!has_flag(args, m.option)) continue;
    if (m.value == ModeValue::Required && !flag_value(args, m.option)) continue;
    return m.run(args, config, settled_move);
  }
  return std::nullopt;
}

// Tested in this order; the first one present runs and ends the process. To add a mode,
// put its row in its place below (one line) and its entry point in modes.h. A mode with
// two spellings gets two rows.
const std::vector<Mode>& launcher_modes() {
  static const std::vector<Mode> modes = {
      {"--tool", ModeValue::Required, run_tool_mode},
      {"--move-install", ModeValue::Required, run_move_install_mode},
      {"--logs-zip", ModeValue::Required, run_logs_zip_mode},
      {"--send-logs", ModeValue::None, run_send_logs_mode},
      {"--report-zip", ModeValue::Required, run_report_mode},
      {"--send-report", ModeValue::None, run_report_mode},
      {"--start-over", ModeValue::Required, run_start_over_mode},
      {"--check-steam", ModeValue::None, run_check_steam_mode},
      {"--check-drive", ModeValue::Optional, run_check_drive_mode},
      {AFTER_GAME_OPTION, ModeValue::None, run_after_game_mode},
      {"--install-me3", ModeValue::Optional, run_install_me3_mode},
      {"--check-saves", ModeValue::None, run_check_saves_mode},
      {"--prepare-saves", ModeValue::None, run_check_saves_mode},
      {"--uninstall", ModeValue::None, run_uninstall_mode},
      {"--check-locks", ModeValue::None, run_check_locks_mode},
      {"--update", ModeValue::None, run_update_mode},
  };
  return modes;
}

}  // namespace orv

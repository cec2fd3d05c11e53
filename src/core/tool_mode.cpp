/*
 * Runs the `--tool` mode: opens the settings file or the connection log in Notepad, prints what
 * opening said or why it failed, and exits with 1 on failure or for an unknown tool name.
 */
#include "core/tool_mode.h"

#include "core/open.h"

namespace orv {

int run_tool_mode(const Args& args, const LauncherConfig& config) {
  const std::string tool = flag_value(args, "--tool").value_or("");
  // A placeholder error; every known tool replaces it, and an unknown one returns before it is
  // read.
  Result<std::string> opened = err("");
  if (tool == "settings") {
    opened = open_in_notepad(debug_settings_path(config.install_dir),
                             "debug-nightreign.toml is missing: run Verify files to restore it.");
  } else if (tool == "log") {
    opened = open_in_notepad(connection_log_path(config.install_dir),
                             "No connection log yet: it is written the first time you start the game with the mod.");
  } else {
    print_out("unknown tool " + tool);
    return 1;
  }
  print_out(opened ? *opened : opened.error());
  return opened ? 0 : 1;
}

}  // namespace orv

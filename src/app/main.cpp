// Process entry: start options, an interrupted self-update finished, the settings file, an
// interrupted move settled, the leftovers of a killed run cleared, then the one-shot modes or
// the window.
#include "app/mode_table.h"
#include "app/startup.h"
#include "app/window_entry.h"
#include "base/utf8.h"
#include "core/icon.h"
#include "install/launcher_leftovers.h"
#include "install/relocate.h"
#include "install/self_update.h"
#include "platform/process_setup.h"
#include "platform/self.h"

namespace orv {
namespace {

int launcher_main(int argc, char** argv) {
  platform::prepare_process();
  const Args args = platform::command_line_args(argc, argv);

  // Start options, read before anything else; `--write-icon` ends the run at once.
  const StartOptions options = read_start_options(args);
  if (options.icon_path) return write_icon(u8path(*options.icon_path)) ? 1 : 0;

  // A self-update stopped between moving this launcher aside and giving the download its name
  // is finished by the next start of any copy here, the moved-aside one included.
  if (const std::optional<fs::path> self = platform::current_exe_path()) (void)finish_launcher_update(*self);

  const fs::path launcher_dir = launcher_folder();
  const LauncherSettings settings = read_settings(launcher_dir);
  // A move of the install that was stopped part-way (the window closed, the process killed)
  // is finished or undone before anything looks at the install, so the configuration names
  // the one folder that holds it. Which install folder the settings name depends on what is
  // then beside the launcher, so it is resolved after this.
  const std::optional<SettledMove> settled_move = finish_interrupted_move(launcher_dir);
  const LauncherConfig config = resolve_config(launcher_dir, settings);
  // What a run of ours that was killed left beside the launcher.
  clear_launcher_leftovers(launcher_dir);

  if (const std::optional<int> code = run_first_mode(launcher_modes(), args, config, settled_move)) return *code;
  return open_window(argc, argv, config, options, args);
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) { return orv::launcher_main(argc, argv); }

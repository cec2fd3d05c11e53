// Process entry: start options, the settings file, the one-shot modes, then the window.
#include "app/mode_table.h"
#include "app/startup.h"
#include "app/window_entry.h"
#include "base/utf8.h"
#include "core/icon.h"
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

  const LauncherConfig config = launcher_config();
  if (const std::optional<int> code = run_first_mode(launcher_modes(), args, config)) return *code;
  return open_window(argc, argv, config, options, args);
}

}  // namespace
}  // namespace orv

int main(int argc, char** argv) { return orv::launcher_main(argc, argv); }

// The window module's entry: the start-up of main() again (the start options and the
// settings file), then the window.
#include "app/window_module.h"

#include "app/window_entry.h"
#include "platform/self.h"

extern "C" __attribute__((visibility("default"))) int orvandel_window_main(int argc, char** argv) {
  const orv::Args args = orv::platform::command_line_args(argc, argv);
  const orv::StartOptions options = orv::read_start_options(args);
  return orv::run_window(orv::launcher_config(), options, args);
}

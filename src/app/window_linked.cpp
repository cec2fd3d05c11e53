// The window linked into the executable: it opens in this process.
#include "app/window_entry.h"

namespace orv {

int open_window(int, char**, const LauncherConfig& config, const StartOptions& options, const Args& args) {
  return run_window(config, options, args);
}

}  // namespace orv

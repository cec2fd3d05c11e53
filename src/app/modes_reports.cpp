// Modes of reports: the hidden --after-game run.
#include "app/modes.h"

namespace orv {

int run_after_game_mode(const Args&, const LauncherConfig&) { return 0; }

}  // namespace orv

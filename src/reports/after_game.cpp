#include "reports/after_game.h"

namespace orv {

int run_after_game_mode(const std::vector<std::string>&, const LauncherConfig&) { return 0; }

}  // namespace orv

// Modes of the save tools and Steam: --start-over, --check-steam, --check-saves and
// --prepare-saves.
#include "app/modes.h"
#include "base/utf8.h"
#include "core/locks.h"
#include "game/save_diagnostics.h"
#include "game/save_folders.h"
#include "game/start_over.h"
#include "game/steam.h"
#include "install/me3.h"

namespace orv {

int run_start_over_mode(const Args& args, const LauncherConfig& config, const std::optional<SettledMove>&) {
  const auto name = flag_value(args, "--start-over");
  if (!name) return 1;  // not reached: the mode needs its value
  if (game_running()) {
    print_out("the game is running");
    return 1;
  }
  auto r = start_over_in_install(config, game_saves_root() / u8path(*name));
  if (!r) {
    print_out(r.error());
    return 1;
  }
  print_out(started_over_debug(*r));
  return 0;
}

int run_check_steam_mode(const Args&, const LauncherConfig&, const std::optional<SettledMove>&) {
  const SteamState s = steam_state();
  const bool ok = allows_play(s);
  print_out(steam_state_text(s) + " (allows play: " + (ok ? "true" : "false") + ")");
  return ok ? 0 : 1;
}

// Always exits 0: the report is the answer, whatever it finds.
int run_check_saves_mode(const Args& args, const LauncherConfig& config, const std::optional<SettledMove>&) {
  print_out(check_saves_report(args, config, Me3Lookup{find_me3, managed_me3_exe, me3_version}), false);
  return 0;
}

}  // namespace orv

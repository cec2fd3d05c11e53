/*
 * Two command-line modes. --start-over runs start_over on the named folder under the game's save
 * root, with backups under the install folder's save-backups. --check-steam prints the Steam state
 * and whether it allows play. Each returns 0 on success and 1 otherwise.
 */
#include "game/game_modes.h"

#include "core/cli.h"
#include "core/locks.h"
#include "core/utf8.h"
#include "game/save_folders.h"
#include "game/saves.h"
#include "game/start_over.h"
#include "game/steam.h"
#include "game/text.h"

namespace orv {

int run_start_over_mode(const std::vector<std::string>& args, const LauncherConfig& config) {
  const auto name = flag_value(args, "--start-over");
  if (!name) return 1;  // not reached: the mode needs its value
  // Refuses while the game is running, before any save folder is touched.
  if (game_running()) {
    print_out("the game is running");
    return 1;
  }
  // The folder name from the command line is converted to a path as UTF-8.
  auto r = start_over(game_saves_root() / u8path(*name), config.install_dir / "save-backups");
  if (!r) {
    print_out(r.error());
    return 1;
  }
  print_out(started_over_debug(*r));
  return 0;
}

int run_check_steam_mode(const std::vector<std::string>&, const LauncherConfig&) {
  const SteamState s = steam_state();
  const bool ok = allows_play(s);
  print_out(steam_state_text(s) + " (allows play: " + (ok ? "true" : "false") + ")");
  // The exit code follows allows_play, so a caller can test the Steam state without reading the
  // printed text.
  return ok ? 0 : 1;
}

}  // namespace orv

#include "reports/after_game.h"

#include <thread>

#include "core/install_state.h"
#include "core/locks.h"
#include "reports/crash_upload.h"
#include "reports/logs_archive.h"

namespace orv {

void run_after_game(const LauncherConfig& config, const ReportTimings& timings) {
  const auto started = std::chrono::steady_clock::now();
  // Waiting for the game to start: a look every poll, giving up when it never shows.
  for (;;) {
    std::this_thread::sleep_for(timings.game_poll);
    if (game_running()) break;
    if (std::chrono::steady_clock::now() - started > timings.game_give_up) return;
  }
  // Waiting for it to end, for as long as it runs.
  do std::this_thread::sleep_for(timings.game_poll);
  while (game_running());
  // Time for the mod and Windows to finish writing crash reports and logs.
  std::this_thread::sleep_for(timings.settle);
  // The choices as they are now: the player may have changed them while playing.
  const InstallState state = load_install_state(config.install_dir);
  if (state.crash_upload == true)
    (void)upload_crash_reports(config.install_dir, config.manifest_url, state.crash_include_dump, timings);
  if (state.logs_upload == true) (void)send_logs(config.install_dir, config.manifest_url, state, timings);
}

}  // namespace orv

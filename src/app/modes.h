#pragma once
// Each one-shot mode's entry point: the command line and the configuration in, the
// process's exit code out. The subsystems do the work and build the texts; these wire
// them to the command line and standard output.
#include "core/cli.h"
#include "core/config.h"

namespace orv {

int run_tool_mode(const Args& args, const LauncherConfig& config);
int run_check_locks_mode(const Args& args, const LauncherConfig& config);

int run_update_mode(const Args& args, const LauncherConfig& config);
int run_install_me3_mode(const Args& args, const LauncherConfig& config);
int run_check_drive_mode(const Args& args, const LauncherConfig& config);
int run_move_install_mode(const Args& args, const LauncherConfig& config);
int run_uninstall_mode(const Args& args, const LauncherConfig& config);

int run_start_over_mode(const Args& args, const LauncherConfig& config);
int run_check_steam_mode(const Args& args, const LauncherConfig& config);
int run_check_saves_mode(const Args& args, const LauncherConfig& config);

// The hidden run that PLAY starts beside Mod Engine 3. Uploading crash reports and logs
// after the game is not part of this build yet: it ends at once (exit 0), sending
// nothing, instead of opening a second window.
int run_after_game_mode(const Args& args, const LauncherConfig& config);

}  // namespace orv

#pragma once
// The window, when no command-line mode ran. The entry opens it (open_window): in this
// process where the window is linked in, else by loading the window module that carries
// the window and its toolkit, so that the modes never load them. Either way run_window
// runs it.
#include "app/startup.h"
#include "core/cli.h"
#include "core/config.h"

namespace orv {

// Runs the window for the configuration, the `--demo` state and the `--screenshot`
// path; the process's exit code (1 with "Error: " and the shell's error on standard
// error when the window cannot be created).
int run_window(const LauncherConfig& config, const StartOptions& options, const Args& args);

// `argc` and `argv` are the process's own, for a module that starts over from them.
int open_window(int argc, char** argv, const LauncherConfig& config, const StartOptions& options, const Args& args);

}  // namespace orv

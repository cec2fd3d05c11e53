#pragma once
// What the process sets up first thing in main, before any mode or the window runs.
namespace orv::platform {

// Windows: system DLLs load from the system folder only from here on (never one planted
// beside the launcher or in the current folder), and the main thread joins a
// single-threaded COM apartment, which the shell's calls expect. Elsewhere nothing.
void prepare_process();

}  // namespace orv::platform

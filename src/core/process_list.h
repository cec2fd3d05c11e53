#pragma once
// The running processes and the game's among them.
#include <cstdint>
#include <vector>

#include "platform/processes.h"

namespace orv {

// A running process: its executable's file name (e.g. "nightreign.exe"), its full image
// path when the process could be queried, and its id.
using ProcessInfo = platform::ProcessEntry;

// Every running process, in the order of the system's process snapshot; empty when no
// snapshot can be taken.
std::vector<ProcessInfo> list_processes();
// Process ids of the running nightreign.exe processes (ASCII case ignored).
std::vector<std::uint32_t> game_pids();
// Whether the game runs.
bool game_running();

}  // namespace orv

#pragma once
// The running processes and the game's among them.
#include <chrono>
#include <cstdint>
#include <filesystem>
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

// The command-line mode of the launcher's windowless copy that waits for the game's end and
// then sends what the player agreed to.
inline constexpr const char* AFTER_GAME_OPTION = "--after-game";

// Whether two paths name one executable as the system reads them: links and short names
// resolved, and letter case ignored where the file system ignores it.
bool same_executable(const std::filesystem::path& a, const std::filesystem::path& b);
// The ids of the processes, this one aside, that run the executable `exe`.
std::vector<std::uint32_t> processes_of(const std::filesystem::path& exe);
// Ends the after-game copies started from `exe`: the processes, this one aside, that run it
// with the one argument --after-game. Waits for their end, at most `wait` in all; gives the ids
// of those still running.
std::vector<std::uint32_t> end_after_game_copies(const std::filesystem::path& exe, std::chrono::milliseconds wait);

}  // namespace orv

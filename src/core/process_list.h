#pragma once
// The running processes and the game's among them.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv {

struct ProcessInfo {
  std::string name;              // executable file name, e.g. "nightreign.exe"
  std::optional<std::filesystem::path> path;  // full image path when the process could be queried
  std::uint32_t pid = 0;
  bool operator==(const ProcessInfo&) const = default;
};

// Every running process, in the order of the system's process snapshot; empty when no
// snapshot can be taken.
std::vector<ProcessInfo> list_processes();
// Process ids of the running nightreign.exe processes (ASCII case ignored).
std::vector<std::uint32_t> game_pids();
// Whether the game runs.
bool game_running();

}  // namespace orv

#pragma once
// Running processes and the programs that hold install files open.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace orv {

namespace fs = std::filesystem;

struct ProcessInfo {
  std::string name;              // executable file name, e.g. "nightreign.exe"
  std::optional<fs::path> path;  // full image path when the process could be queried
  std::uint32_t pid = 0;
  bool operator==(const ProcessInfo&) const = default;
};

// An application the Restart Manager says holds one of the files.
struct Locker {
  std::string name;
  std::uint32_t pid = 0;
  bool operator==(const Locker&) const = default;
};

struct FilesInUse {
  std::vector<ProcessInfo> processes;  // the game's and Mod Engine 3's processes
  std::vector<Locker> others;          // everything else, without the processes above
  bool empty() const { return processes.empty() && others.empty(); }
  bool operator==(const FilesInUse&) const = default;
};

// Every running process, in the order of the system's process snapshot; empty when no
// snapshot can be taken.
std::vector<ProcessInfo> list_processes();
// Process ids of the running nightreign.exe processes (ASCII case ignored).
std::vector<std::uint32_t> game_pids();
// Whether the game runs.
bool game_running();

}  // namespace orv

#pragma once
// Finding and ending other processes by the executable they run and the arguments they were
// started with. Each process is held by a handle of its own (a pidfd on Linux, a process
// handle on Windows) from the moment it is looked at until it has been ended, so an id that
// is reused meanwhile never leads to another program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv::platform {

struct ProcessPick {
  // Whether a process's executable, by its full path as the system gives it, is one to pick.
  std::function<bool(const std::filesystem::path& image)> image;
  // Exactly these arguments after the program's own name; any arguments when none.
  std::optional<std::vector<std::string>> args;
};

// The ids of the processes, this one aside, that `pick` picks; a process that cannot be
// looked at (another user's) is not picked.
std::vector<std::uint32_t> picked_processes(const ProcessPick& pick);

// Ends the processes that picked_processes gives and waits for their end, at most `wait` in
// all. Gives the ids of those still running.
std::vector<std::uint32_t> end_picked_processes(const ProcessPick& pick, std::chrono::milliseconds wait);

}  // namespace orv::platform

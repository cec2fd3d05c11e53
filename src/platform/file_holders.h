#pragma once
// Which programs hold given files open, and ending another program.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orv::platform {

struct FileHolder {
  std::string name;  // the application's name as the system gives it
  std::uint32_t pid = 0;
};

// Windows: one Restart Manager session for all the files. Linux: the processes whose
// open descriptors (/proc/*/fd) point at one of the files, in pid order. One entry per
// program; empty on any failure.
std::vector<FileHolder> programs_holding(const std::vector<std::filesystem::path>& files);

// True for a symbolic link or a junction (on Windows a name-surrogate reparse point; a
// cloud file's placeholder is no link).
bool is_link(const std::filesystem::path& path);

enum class CloseStatus {
  Closed,            // ended within the wait
  Gone,              // no such process any more
  OtherProgram,      // the pid now belongs to a program of another name: left alone
  OpenRefused,       // the system refused access (system_text says why)
  NoPath,            // its image path could not be asked
  TerminateRefused,  // the system refused to end it (system_text says why)
  StillRunning,      // asked to end, still there after the wait
};

struct CloseAttempt {
  CloseStatus status = CloseStatus::Closed;
  std::string system_text;
};

// Ends the process `pid` when its executable's file name equals `expected_name` (ASCII
// case ignored) and waits up to `wait` for it to go. Windows: TerminateProcess with
// exit code 1; Linux: SIGTERM.
CloseAttempt close_process(std::uint32_t pid, std::string_view expected_name, std::chrono::milliseconds wait);

}  // namespace orv::platform

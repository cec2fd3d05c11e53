#pragma once
// The programs that hold install files open, and other copies of this launcher.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/process_list.h"

namespace orv {

namespace fs = std::filesystem;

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

// Other running copies of this launcher: same folder, and the same file name or that
// name followed by ".old" (names a self-update leaves), ASCII case ignored.
std::vector<ProcessInfo> other_launcher_processes();
// The applications the system says hold any of the files; empty on any failure.
std::vector<Locker> restart_manager_lockers(const std::vector<fs::path>& files);
// The game's and Mod Engine 3's processes that count, and every other program holding
// one of the install's .dll or .exe files (outside .orvandel and save-backups).
FilesInUse who_has_files_open(const fs::path& install_dir);

// "Nightreign (nightreign.exe, process {})" for the game, else "{} (process {})".
std::string describe_process(const Locker& locker);
// Every process, then every other program, as "{} (process {})", joined by ", ".
std::string lockers_text(const FilesInUse& in_use);
std::vector<std::string> format_lockers(const std::vector<ProcessInfo>& processes);

struct CloseFailure {
  ProcessInfo process;
  std::string reason;
  bool operator==(const CloseFailure&) const = default;
};
std::vector<std::string> format_close_failures(const std::vector<CloseFailure>& failures);
// Ends each program in turn (a pid reused by another program is left alone); returns
// the ones that could not be closed, with why.
std::vector<CloseFailure> close_programs(const std::vector<ProcessInfo>& processes);

// The --check-locks report: "install: {}\n{}\n".
std::string check_locks_report(const fs::path& install_dir, const FilesInUse& in_use);

}  // namespace orv

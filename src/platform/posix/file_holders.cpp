#include "platform/file_holders.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/ascii.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

std::string process_name(const fs::path& proc) {
  std::error_code ec;
  fs::path exe = fs::read_symlink(proc / "exe", ec);
  if (!ec) {
    std::string name = exe.filename().string();
    if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
    return name;
  }
  std::ifstream comm(proc / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// A zombie has ended; only its parent has yet to collect it.
bool ended(std::uint32_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  if (!stat) return true;
  std::string line;
  std::getline(stat, line);
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

}  // namespace

std::vector<FileHolder> programs_holding(const std::vector<fs::path>& files) {
  std::vector<FileHolder> out;
  if (files.empty()) return out;
  std::set<std::pair<std::uint64_t, std::uint64_t>> wanted;  // device and inode
  for (const auto& f : files) {
    struct stat st {};
    if (::stat(f.c_str(), &st) == 0) wanted.insert({st.st_dev, st.st_ino});
  }
  if (wanted.empty()) return out;
  std::vector<std::uint32_t> pids;
  std::error_code ec;
  // Each step of a listing asks for its error: a process that ends while its entries are
  // read ends that listing, never the scan (the throwing step would end the program).
  fs::directory_iterator all("/proc", ec), end;
  for (; !ec && all != end; all.increment(ec)) {
    std::string name = all->path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
    pids.push_back(static_cast<std::uint32_t>(std::stoul(name)));
  }
  std::sort(pids.begin(), pids.end());
  for (auto pid : pids) {
    fs::path proc = "/proc/" + std::to_string(pid);
    // Each open file is asked by its name in the process's fd folder, opened once,
    // rather than by a path walked from /proc again per file.
    const int fds = ::open((proc / "fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fds < 0) continue;
    DIR* listing = ::fdopendir(fds);
    if (!listing) {
      ::close(fds);
      continue;
    }
    bool holds = false;
    while (const dirent* e = ::readdir(listing)) {
      if (e->d_name[0] == '.') continue;
      struct stat st {};
      if (::fstatat(fds, e->d_name, &st, 0) != 0) continue;
      if (wanted.count({st.st_dev, st.st_ino})) {
        holds = true;
        break;
      }
    }
    ::closedir(listing);
    if (holds) out.push_back({process_name(proc), pid});
  }
  return out;
}

bool is_link(const fs::path& path) {
  std::error_code ec;
  return fs::is_symlink(fs::symlink_status(path, ec));
}

CloseAttempt close_process(std::uint32_t pid, std::string_view expected_name, std::chrono::milliseconds wait) {
  fs::path proc = "/proc/" + std::to_string(pid);
  std::error_code ec;
  if (!fs::exists(proc, ec) || ended(pid)) return {CloseStatus::Gone, ""};
  fs::path exe = fs::read_symlink(proc / "exe", ec);
  if (ec) return {CloseStatus::NoPath, ""};
  std::string name = exe.filename().string();
  if (name.ends_with(" (deleted)")) name.resize(name.size() - 10);
  if (!ascii_iequals(name, expected_name)) return {CloseStatus::OtherProgram, ""};
  if (::kill(static_cast<pid_t>(pid), SIGTERM) != 0) {
    if (errno == ESRCH) return {CloseStatus::Gone, ""};
    return {CloseStatus::TerminateRefused, std::strerror(errno)};
  }
  auto deadline = std::chrono::steady_clock::now() + wait;
  while (!ended(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) return {CloseStatus::StillRunning, ""};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return {CloseStatus::Closed, ""};
}

}  // namespace orv::platform

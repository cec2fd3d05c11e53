#include "platform/process_end.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/posix/fd.h"

namespace orv::platform {

namespace fs = std::filesystem;

namespace {

// The system calls themselves: glibc 2.36's <sys/pidfd.h> declares its wrappers without C
// linkage, so C++ cannot link them.
int open_pidfd(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
void kill_by_pidfd(int pidfd) { (void)::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0); }

struct HeldProcess {
  std::uint32_t pid = 0;
  posix::Fd fd;  // the pidfd
};

// Whether the process a pidfd holds has ended (a pidfd turns readable then).
bool has_ended(int pidfd) {
  pollfd p{pidfd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0;
}

// The arguments after the program's name, as /proc keeps them: each ended by a NUL.
std::optional<std::vector<std::string>> arguments_of(const fs::path& proc) {
  std::ifstream in(proc / "cmdline", std::ios::binary);
  if (!in) return std::nullopt;
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::size_t start = 0;
  for (std::size_t end; (end = all.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(all.substr(start, end - start));
  if (args.empty()) return std::nullopt;
  args.erase(args.begin());
  return args;
}

std::vector<HeldProcess> held_picked(const ProcessPick& pick) {
  std::vector<HeldProcess> out;
  std::error_code ec;
  fs::directory_iterator it("/proc", ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string id = it->path().filename().string();
    if (id.empty() || id.size() > 9 || id.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(id));
    if (pid == ::getpid()) continue;
    // Held first: what is read of /proc afterwards is about this process as long as it has
    // not ended before the reading is done.
    posix::Fd fd(open_pidfd(pid));
    if (fd.get() < 0) continue;
    std::error_code link_error;
    const fs::path image = fs::read_symlink(it->path() / "exe", link_error);
    if (link_error || !pick.image || !pick.image(image)) continue;
    if (pick.args) {
      const std::optional<std::vector<std::string>> args = arguments_of(it->path());
      if (!args || *args != *pick.args) continue;
    }
    if (has_ended(fd.get())) continue;
    out.push_back(HeldProcess{static_cast<std::uint32_t>(pid), std::move(fd)});
  }
  return out;
}

}  // namespace

std::vector<std::uint32_t> picked_processes(const ProcessPick& pick) {
  std::vector<std::uint32_t> ids;
  for (const HeldProcess& p : held_picked(pick)) ids.push_back(p.pid);
  return ids;
}

std::vector<std::uint32_t> end_picked_processes(const ProcessPick& pick, std::chrono::milliseconds wait) {
  std::vector<HeldProcess> held = held_picked(pick);
  for (const HeldProcess& p : held) kill_by_pidfd(p.fd.get());
  const auto deadline = std::chrono::steady_clock::now() + wait;
  std::vector<std::uint32_t> running;
  for (const HeldProcess& p : held) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{p.fd.get(), POLLIN, 0};
    int n = 0;
    do n = ::poll(&fd, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    while (n < 0 && errno == EINTR);
    if (n <= 0) running.push_back(p.pid);
  }
  return running;
}

}  // namespace orv::platform

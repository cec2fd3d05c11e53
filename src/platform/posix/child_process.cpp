#include "platform/child_process.h"

#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/utf8.h"

extern char** environ;

namespace orv::platform {

struct ChildProcess::Impl {
  pid_t pid = -1;
  std::optional<int> exit_code;
};

namespace {

int decode_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

struct SpawnResult {
  pid_t pid = -1;
  int error = 0;
};

// posix_spawnp with optional file redirections and pipes. `out_pipe`/`err_pipe` are the
// write ends to hand to the child (or -1).
SpawnResult spawn(const ChildOptions& o, int out_fd, int err_fd) {
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  short flags = 0;
  posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
  if (out_fd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, out_fd, 1);
  } else if (o.stdout_file) {
    posix_spawn_file_actions_addopen(&fa, 1, o.stdout_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (o.detached || o.null_output) {
    posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  }
  if (err_fd >= 0) {
    posix_spawn_file_actions_adddup2(&fa, err_fd, 2);
  } else if (o.stderr_file) {
    posix_spawn_file_actions_addopen(&fa, 2, o.stderr_file->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  } else if (o.detached || o.null_output) {
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  }
  if (o.cwd) posix_spawn_file_actions_addchdir_np(&fa, o.cwd->c_str());
  if (o.detached) flags |= POSIX_SPAWN_SETSID;
  sigset_t def;
  sigemptyset(&def);
  sigaddset(&def, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &def);
  flags |= POSIX_SPAWN_SETSIGDEF;
  posix_spawnattr_setflags(&attr, flags);

  std::string prog = o.program.string();
  std::vector<std::string> store;
  store.push_back(prog);
  for (auto& a : o.args) store.push_back(a);
  std::vector<char*> argv;
  for (auto& s : store) argv.push_back(s.data());
  argv.push_back(nullptr);
  SpawnResult r;
  r.error = posix_spawnp(&r.pid, prog.c_str(), &fa, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  posix_spawnattr_destroy(&attr);
  return r;
}

// A child let go before it was seen to end (Mod Engine 3 once the game runs, the after-game
// copy) is waited for on a thread of its own, so that it leaves no zombie behind once it ends.
// A plain std::thread: when none can be started, a zombie is the lesser loss, where the
// launcher's own background threads end the program.
void reap_when_ended(pid_t pid) {
  try {
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
  }
}

}  // namespace

ChildProcess::ChildProcess(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ChildProcess::ChildProcess(ChildProcess&&) noexcept = default;
ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (impl_ && !impl_->exit_code && impl_->pid > 0) reap_when_ended(impl_->pid);
    impl_ = std::move(other.impl_);
  }
  return *this;
}
ChildProcess::~ChildProcess() {
  if (impl_ && !impl_->exit_code && impl_->pid > 0) reap_when_ended(impl_->pid);
}

std::uint32_t ChildProcess::pid() const { return static_cast<std::uint32_t>(impl_->pid); }

std::optional<int> ChildProcess::try_wait() {
  if (impl_->exit_code) return impl_->exit_code;
  int status = 0;
  pid_t r = ::waitpid(impl_->pid, &status, WNOHANG);
  if (r == impl_->pid) impl_->exit_code = decode_status(status);
  else if (r < 0 && errno == ECHILD) impl_->exit_code = -1;
  return impl_->exit_code;
}

std::optional<int> ChildProcess::wait_for(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto code = try_wait()) return code;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

int ChildProcess::wait() {
  if (impl_->exit_code) return *impl_->exit_code;
  int status = 0;
  while (::waitpid(impl_->pid, &status, 0) < 0) {
    if (errno != EINTR) {
      impl_->exit_code = -1;
      return -1;
    }
  }
  impl_->exit_code = decode_status(status);
  return *impl_->exit_code;
}

bool ChildProcess::kill() {
  if (impl_->exit_code) return false;
  return ::kill(impl_->pid, SIGKILL) == 0;
}

Result<ChildProcess, FileError> spawn_child(const ChildOptions& options) {
  SpawnResult r = spawn(options, -1, -1);
  if (r.error != 0) return FileError{options.program, std::strerror(r.error)};
  auto impl = std::make_unique<ChildProcess::Impl>();
  impl->pid = r.pid;
  return ChildProcess(std::move(impl));
}

Result<Captured> run_capture(const fs::path& program, const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout, bool no_window) {
  int out_p[2], err_p[2];
  if (::pipe2(out_p, O_CLOEXEC) != 0) return err(path_text(program) + ": " + std::strerror(errno));
  if (::pipe2(err_p, O_CLOEXEC) != 0) {
    ::close(out_p[0]);
    ::close(out_p[1]);
    return err(path_text(program) + ": " + std::strerror(errno));
  }
  ChildOptions o;
  o.program = program;
  o.args = args;
  SpawnResult r = spawn(o, out_p[1], err_p[1]);
  ::close(out_p[1]);
  ::close(err_p[1]);
  if (r.error != 0) {
    ::close(out_p[0]);
    ::close(err_p[0]);
    return err(path_text(program) + ": " + std::strerror(r.error));
  }
  Captured c;
  auto deadline = std::chrono::steady_clock::now() + timeout;
  pollfd fds[2] = {{out_p[0], POLLIN, 0}, {err_p[0], POLLIN, 0}};
  int open_fds = 2;
  bool timed_out = false;
  char buf[4096];
  while (open_fds > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    int n = ::poll(fds, 2, static_cast<int>(left.count()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got > 0) {
        (i == 0 ? c.out : c.err).append(buf, static_cast<size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open_fds;
      }
    }
  }
  for (auto& f : fds)
    if (f.fd >= 0) ::close(f.fd);
  auto impl = std::make_unique<ChildProcess::Impl>();
  impl->pid = r.pid;
  ChildProcess child(std::move(impl));
  if (timed_out) {
    child.kill();
    child.wait();
    return err(path_text(program) + ": timed out");
  }
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  auto code = child.wait_for(std::max(left, std::chrono::milliseconds(0)));
  if (!code) {
    child.kill();
    child.wait();
    return err(path_text(program) + ": timed out");
  }
  c.exit_code = *code;
  return c;
}

}  // namespace orv::platform

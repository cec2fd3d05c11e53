#pragma once
// Starting child processes, waiting for them and reading their output.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/result.h"

namespace orv::platform {

namespace fs = std::filesystem;

struct ChildOptions {
  fs::path program;               // a full path, or a bare name searched on PATH
  std::vector<std::string> args;  // the arguments after the program, UTF-8
  std::optional<fs::path> cwd;
  bool no_window = false;               // Windows: CREATE_NO_WINDOW
  bool detached = false;                // outlives us: own session / DETACHED_PROCESS
  std::optional<fs::path> stdout_file;  // created or truncated; else inherited (or null when detached)
  std::optional<fs::path> stderr_file;
  bool null_output = false;  // stdout / stderr without a file go to the null device
};

class ChildProcess {
 public:
  struct Impl;
  explicit ChildProcess(std::unique_ptr<Impl> impl);
  ChildProcess(ChildProcess&&) noexcept;
  ChildProcess& operator=(ChildProcess&&) noexcept;
  // Does not wait or kill: the child lives on. On POSIX a child not yet seen to end is waited
  // for in the background, so that once it ends it leaves no zombie.
  ~ChildProcess();

  std::uint32_t pid() const;
  std::optional<int> try_wait();                           // the exit code once it has ended
  std::optional<int> wait_for(std::chrono::milliseconds);  // none on time-out
  int wait();
  bool kill();

 private:
  std::unique_ptr<Impl> impl_;
};

// The error names the program (on Windows, an output file that could not be opened) and
// the system's text.
Result<ChildProcess, FileError> spawn_child(const ChildOptions& options);

struct Captured {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs a program to its end (killed after the time-out) and collects its output.
Result<Captured> run_capture(const fs::path& program, const std::vector<std::string>& args,
                             std::chrono::milliseconds timeout, bool no_window = true);

// Quotes arguments the way CommandLineToArgvW reads them back (used for Windows
// command lines; portable so it can be tested everywhere).
std::string quote_windows_arg(const std::string& arg);

}  // namespace orv::platform

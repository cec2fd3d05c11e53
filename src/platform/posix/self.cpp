#include "platform/self.h"

#include <unistd.h>

namespace orv::platform {

std::optional<std::filesystem::path> current_exe_path() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

std::uint32_t current_pid() { return static_cast<std::uint32_t>(::getpid()); }

// The running program keeps its own file, whatever takes its name.
bool running_exe_can_be_replaced() { return true; }

std::vector<std::string> command_line_args(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 0; i < argc; ++i) args.emplace_back(argv[i] ? argv[i] : "");
  return args;
}

std::string folder_argument(std::string argument) { return argument; }

}  // namespace orv::platform

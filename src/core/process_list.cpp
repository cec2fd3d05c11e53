#include "core/process_list.h"

#include "base/ascii.h"
#include "base/unicode.h"
#include "core/paths.h"
#include "platform/fs_ops.h"
#include "platform/process_end.h"

namespace orv {

std::vector<ProcessInfo> list_processes() {
  auto snapshot = platform::process_snapshot();
  return snapshot ? std::move(*snapshot) : std::vector<ProcessInfo>();
}

std::vector<std::uint32_t> game_pids() {
  std::vector<std::uint32_t> out;
  for (const auto& p : list_processes())
    if (ascii_iequals(p.name, "nightreign.exe")) out.push_back(p.pid);
  return out;
}

bool game_running() { return platform::process_filter_lists("nightreign.exe"); }

namespace {

// The form in which executables are compared, once resolved.
std::string executable_key(const fs::path& exe) {
  const fs::path resolved = resolved_path(exe);
  return platform::file_names_ignore_case() ? path_key(resolved) : path_text_lossy(resolved);
}

// Picks the processes of `exe`. Most of the system's processes are told apart by their file
// name alone; only a name like exe's own, or a short one, is resolved.
std::function<bool(const fs::path&)> runs(const fs::path& exe) {
  return [name = path_text_lossy(exe.filename()), key = executable_key(exe)](const fs::path& image) {
    const std::string image_name = path_text_lossy(image.filename());
    if (!ascii_iequals(image_name, name) && image_name.find('~') == std::string::npos) return false;
    return executable_key(image) == key;
  };
}

}  // namespace

bool same_executable(const fs::path& a, const fs::path& b) { return executable_key(a) == executable_key(b); }

std::vector<std::uint32_t> processes_of(const fs::path& exe) { return platform::picked_processes({runs(exe), {}}); }

std::vector<std::uint32_t> end_after_game_copies(const fs::path& exe, std::chrono::milliseconds wait) {
  return platform::end_picked_processes({runs(exe), std::vector<std::string>{AFTER_GAME_OPTION}}, wait);
}

}  // namespace orv

#include "core/process_list.h"

#include "base/ascii.h"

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

}  // namespace orv

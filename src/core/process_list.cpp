#include "core/process_list.h"

#include "platform/processes.h"

namespace orv {

namespace {

bool is_game(std::string_view name) {
  constexpr std::string_view game = "nightreign.exe";
  if (name.size() != game.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    char c = name[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != game[i]) return false;
  }
  return true;
}

}  // namespace

std::vector<ProcessInfo> list_processes() {
  std::vector<ProcessInfo> out;
  auto snapshot = platform::process_snapshot();
  if (!snapshot) return out;
  for (auto& p : *snapshot) out.push_back({std::move(p.name), std::move(p.path), p.pid});
  return out;
}

std::vector<std::uint32_t> game_pids() {
  std::vector<std::uint32_t> out;
  for (const auto& p : list_processes())
    if (is_game(p.name)) out.push_back(p.pid);
  return out;
}

bool game_running() { return platform::process_filter_lists("nightreign.exe"); }

}  // namespace orv

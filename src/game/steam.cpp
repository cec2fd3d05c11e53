#include "game/steam.h"

#include <filesystem>

#include "base/ascii.h"
#include "base/utf8.h"
#include "core/debug_form.h"
#include "core/open.h"
#include "platform/child_process.h"
#include "platform/registry.h"

namespace orv {

bool allows_play(const SteamState& s) { return s.kind == SteamStateKind::Ready || s.kind == SteamStateKind::Unknown; }

std::string steam_state_text(const SteamState& s) {
  switch (s.kind) {
    case SteamStateKind::Ready: return "Ready";
    case SteamStateKind::NotRunning: return "NotRunning";
    case SteamStateKind::NotLoggedIn: return "NotLoggedIn";
    case SteamStateKind::Starting: return "Starting";
    case SteamStateKind::Unknown: break;
  }
  return "Unknown(" + debug_text(s.error) + ")";
}

SteamState decide_steam_state(std::optional<std::uint32_t> pid, std::optional<std::uint32_t> active_user,
                              const std::vector<SteamProcess>& processes) {
  if (processes.empty()) return SteamState::unknown("couldn't list running programs");
  std::vector<const SteamProcess*> steam;
  for (const auto& p : processes)
    if (ascii_iequals(p.name, "steam.exe")) steam.push_back(&p);
  if (!steam.empty()) {
    if (!pid) return SteamState::unknown("couldn't read Steam's registry entry");
    if (*pid == 0) return SteamState::of(SteamStateKind::Starting);
    for (const auto* p : steam) {
      if (p->pid != *pid) continue;
      if (!active_user) return SteamState::unknown("couldn't read Steam's logged-in user");
      if (*active_user == 0) return SteamState::of(SteamStateKind::NotLoggedIn);
      return SteamState::of(SteamStateKind::Ready);
    }
    return SteamState::of(SteamStateKind::Starting);
  }
  if (pid && *pid != 0) {
    for (const auto& p : processes)
      if (p.pid == *pid) return SteamState::unknown("Steam's process has an unexpected name");
  }
  return SteamState::of(SteamStateKind::NotRunning);
}

void start_steam() {
  if (auto exe = platform::read_steam_exe(); exe && !exe->empty()) {
    std::filesystem::path path = u8path(*exe);
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) {
      platform::ChildOptions options;
      options.program = path;
      options.detached = true;
      if (platform::spawn_child(options)) return;
    }
  }
  open_url("steam://open/main");
}

bool probe_steam(SteamPrompt& prompt, double clock, const std::function<SteamState()>& read) {
  if (clock < prompt.last_probe + 1.0) return false;
  prompt.last_probe = clock;
  SteamState s = read();
  if (s.kind == SteamStateKind::Unknown) return true;
  if (s.kind != SteamStateKind::Ready) prompt.me3_unreachable = false;
  prompt.state = std::move(s);
  return true;
}

}  // namespace orv

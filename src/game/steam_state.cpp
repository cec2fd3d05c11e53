// Steam's state from this machine: its registry values and the running processes.
#include "core/locks.h"
#include "game/steam.h"
#include "platform/registry.h"

namespace orv {

SteamState steam_state() {
  const auto pid = platform::read_steam_dword("pid");
  const auto user = platform::read_steam_dword("ActiveUser");
  std::vector<SteamProcess> processes;
  for (const auto& p : list_processes()) processes.push_back({p.name, p.pid});
  return decide_steam_state(pid, user, processes);
}

}  // namespace orv

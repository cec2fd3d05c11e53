#pragma once
// Steam's state from its registry values and the running processes, starting Steam,
// and the open Steam dialog's once-a-second re-check.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orv {

enum class SteamStateKind { Ready, NotRunning, NotLoggedIn, Starting, Unknown };

struct SteamState {
  SteamStateKind kind = SteamStateKind::Unknown;
  std::string error;  // only for Unknown
  bool operator==(const SteamState&) const = default;

  static SteamState of(SteamStateKind k) { return {k, {}}; }
  static SteamState unknown(std::string why) { return {SteamStateKind::Unknown, std::move(why)}; }
};

// Ready and Unknown let a launch go on; an undeterminable state does not block the player.
bool allows_play(const SteamState& state);
// Ready, NotRunning, NotLoggedIn, Starting, or Unknown("text") with the text escaped.
std::string steam_state_text(const SteamState& state);

struct SteamProcess {
  std::string name;
  std::uint32_t pid = 0;
};

// The decision itself, from the two registry reads and the process list (empty when it
// could not be taken).
SteamState decide_steam_state(std::optional<std::uint32_t> pid, std::optional<std::uint32_t> active_user,
                              const std::vector<SteamProcess>& processes);

SteamState steam_state();

// Starts Steam's own executable, or opens steam://open/main when that is not possible.
void start_steam();

// The Steam dialog's record, owned by the window.
struct SteamPrompt {
  std::optional<SteamState> state;  // absent while the dialog is closed
  double last_probe = 0.0;
  bool starting_steam = false;
  bool me3_unreachable = false;
};

// Once a second at most: asks `read` (steam_state in the program) and takes any result but
// Unknown; a result other than Ready clears me3_unreachable. Gives whether it asked.
// The window also asks for another frame 0.5 s later while the dialog is open.
bool probe_steam(SteamPrompt& prompt, double clock, const std::function<SteamState()>& read = steam_state);

}  // namespace orv

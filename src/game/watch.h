#pragma once
// The game watch: after Mod Engine 3 is started, wait until a new game process appears,
// Mod Engine 3 ends first, or the wait runs out; once the game has started, wait for its end.
// The frame turns each outcome into what the window does.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/shared.h"
#include "core/status_note.h"
#include "game/steam.h"
#include "platform/child_process.h"

namespace orv {

namespace fs = std::filesystem;

// GameEnded: the game seen to start has ended again.
enum class GameOutcomeKind { Pending, GameStarted, TimedOut, Me3Exited, GameEnded };

struct GameSessionState {
  GameOutcomeKind outcome = GameOutcomeKind::Pending;
  std::string me3_output;             // Me3Exited: the end of Mod Engine 3's error output
  std::optional<std::uint32_t> code;  // Me3Exited: its exit code; otherwise the round count
};

using GameSession = Shared<GameSessionState>;

struct WatchOptions {
  int rounds = 240;  // 240 rounds of 500 ms: two minutes
  std::chrono::milliseconds interval{500};
  std::function<std::vector<std::uint32_t>()> game_pids;  // ids of running nightreign.exe
  std::chrono::milliseconds run_interval{2000};           // how often a started game is looked for
};

// The last 64 KiB of the log as UTF-8 (invalid bytes replaced); empty when unreadable.
std::string read_log_tail(const std::optional<fs::path>& log);

// The watch thread's body: runs until an outcome, stores it in the session and repaints.
// Gives the ids of the game processes that appeared (none unless the game started).
std::vector<std::uint32_t> watch_game_start(platform::ChildProcess me3, std::vector<std::uint32_t> before,
                                            std::optional<fs::path> log, GameSession session,
                                            std::function<void()> repaint, WatchOptions options);

// Then, once the game has started: looks every `run_interval` until none of `game` runs,
// stores GameEnded in the session and repaints.
void watch_game_run(const std::vector<std::uint32_t>& game, const GameSession& session,
                    const std::function<void()>& repaint, const WatchOptions& options);

// Starts the watch of the start and then of the run on a thread of its own, detached:
// closing the window never waits for it.
void start_game_watch(platform::ChildProcess me3, std::vector<std::uint32_t> before, std::optional<fs::path> log,
                      GameSession session, std::function<void()> repaint, WatchOptions options);

// What the frame does with a session's outcome.
struct SessionAction {
  bool finished = false;      // the outcome was taken: drop the session
  bool game_started = false;  // GameStarted: the session goes on reporting the game's end
  bool game_ended = false;    // GameEnded
  bool close_window = false;  // close on launch after GameStarted / TimedOut
  std::optional<StatusNote> note;
  std::optional<SteamPrompt> steam_prompt;  // open the Steam dialog with this
};

// Takes the session's outcome (leaving Pending). `close_after_launch` is cleared when
// used; `read_steam` is asked only when Mod Engine 3 says Steam is required.
SessionAction handle_game_session(const GameSession& session, bool& close_after_launch, double clock,
                                  const std::function<SteamState()>& read_steam);

}  // namespace orv

#include "game/watch.h"

#include <algorithm>
#include <thread>

#include "base/unicode.h"
#include "game/me3_output.h"
#include "platform/owned_tree.h"
#include "platform/thread.h"

namespace orv {

std::string read_log_tail(const std::optional<fs::path>& log) {
  if (!log) return {};
  // Mod Engine 3's output in the data folder, read through it: never a link or a pipe.
  auto folder = platform::OwnedTree::open(log->has_parent_path() ? log->parent_path() : fs::path("."));
  if (!folder) return {};
  auto in = folder->open_read(log->filename());
  if (!in) return {};
  auto size = in->size();
  if (!size) return {};
  const std::uint64_t from = *size > 65536 ? *size - 65536 : 0;
  std::string data(static_cast<std::size_t>(*size - from), '\0');
  std::size_t have = 0;
  while (have < data.size()) {
    auto got = in->read_at(from + have, data.data() + have, data.size() - have);
    if (!got || *got == 0) break;
    have += *got;
  }
  data.resize(have);
  return valid_utf8(data);
}

std::vector<std::uint32_t> watch_game_start(platform::ChildProcess me3, std::vector<std::uint32_t> before,
                                            std::optional<fs::path> log, GameSession session,
                                            std::function<void()> repaint, WatchOptions options) {
  std::vector<std::uint32_t> game;
  auto new_game = [&] {
    game.clear();
    for (auto pid : options.game_pids())
      if (std::find(before.begin(), before.end(), pid) == before.end()) game.push_back(pid);
    return !game.empty();
  };
  GameSessionState result;
  result.outcome = GameOutcomeKind::TimedOut;
  for (int round = 0; round < options.rounds; ++round) {
    result.code = static_cast<std::uint32_t>(round);
    if (new_game()) {
      result.outcome = GameOutcomeKind::GameStarted;
      break;
    }
    if (auto code = me3.try_wait()) {
      if (new_game()) {
        result.outcome = GameOutcomeKind::GameStarted;
      } else {
        result.outcome = GameOutcomeKind::Me3Exited;
        result.me3_output = read_log_tail(log);
        result.code = static_cast<std::uint32_t>(*code);
      }
      break;
    }
    std::this_thread::sleep_for(options.interval);
  }
  if (result.outcome == GameOutcomeKind::TimedOut) result.code = static_cast<std::uint32_t>(options.rounds);
  if (result.outcome != GameOutcomeKind::GameStarted) game.clear();
  session.set(std::move(result));
  if (repaint) repaint();
  return game;
}

void watch_game_run(const std::vector<std::uint32_t>& game, const GameSession& session,
                    const std::function<void()>& repaint, const WatchOptions& options) {
  auto still_runs = [&] {
    for (auto pid : options.game_pids())
      if (std::find(game.begin(), game.end(), pid) != game.end()) return true;
    return false;
  };
  while (still_runs()) std::this_thread::sleep_for(options.run_interval);
  GameSessionState ended;
  ended.outcome = GameOutcomeKind::GameEnded;
  session.set(std::move(ended));
  if (repaint) repaint();
}

void start_game_watch(platform::ChildProcess me3, std::vector<std::uint32_t> before, std::optional<fs::path> log,
                      GameSession session, std::function<void()> repaint, WatchOptions options) {
  // The thread's body must be copyable; the child process handle is not, so it travels
  // behind a shared pointer.
  auto child = std::make_shared<platform::ChildProcess>(std::move(me3));
  platform::start_thread([child, before = std::move(before), log = std::move(log), session = std::move(session),
                          repaint = std::move(repaint), options = std::move(options)]() mutable {
    const std::vector<std::uint32_t> game =
        watch_game_start(std::move(*child), std::move(before), std::move(log), session, repaint, options);
    if (!game.empty()) watch_game_run(game, session, repaint, options);
  }).detach();
}

SessionAction handle_game_session(const GameSession& session, bool& close_after_launch, double clock,
                                  const std::function<SteamState()>& read_steam) {
  SessionAction action;
  GameSessionState s = session.take();
  if (s.outcome == GameOutcomeKind::Pending) return action;
  action.finished = true;
  action.game_started = s.outcome == GameOutcomeKind::GameStarted;
  action.game_ended = s.outcome == GameOutcomeKind::GameEnded;
  // A game that ended before its start was taken has started all the same.
  if (s.outcome == GameOutcomeKind::GameStarted || s.outcome == GameOutcomeKind::TimedOut || action.game_ended) {
    if (close_after_launch) {
      close_after_launch = false;
      action.close_window = true;
    }
    return action;
  }
  close_after_launch = false;
  auto note = me3_exit_note(s.me3_output, s.code);
  action.note = StatusNote{note.text, note_colour::error};
  if (note.steam_required) {
    SteamState state = read_steam();
    if (state.kind == SteamStateKind::Unknown) state = SteamState::of(SteamStateKind::Ready);
    SteamPrompt prompt;
    prompt.state = state;
    prompt.last_probe = clock;
    prompt.starting_steam = false;
    prompt.me3_unreachable = true;
    action.steam_prompt = prompt;
  }
  return action;
}

}  // namespace orv

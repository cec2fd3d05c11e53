#include "game/launch.h"

#include "base/ascii.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/config.h"
#include "core/install_lock.h"
#include "core/locks.h"
#include "core/process_list.h"
#include "core/version.h"
#include "game/profile.h"
#include "game/save_folders.h"
#include "game/saves.h"
#include "game/seeds.h"
#include "platform/owned_tree.h"
#include "platform/self.h"

namespace orv {

namespace {

StatusNote red(std::string text) { return {std::move(text), note_colour::error}; }

}  // namespace

WatchOptions default_watch_options() {
  WatchOptions w;
  w.game_pids = [] { return game_pids(); };
  return w;
}

std::string mod_save_name(const fs::path& install_dir, const std::optional<fs::path>& profile) {
  std::optional<std::string> name;
  if (profile) name = read_profile_savefile(install_dir, *profile);
  return profile_save_name(name.value_or(DEFAULT_MOD_SAVE));
}

PlayDecision play(const PlayRequest& request, const std::function<SteamState()>& read_steam) {
  PlayDecision d;
  if (request.demo || !request.profile) return d;
  // A second game would start beside the one that holds the save the migration works on.
  if (!(request.game_pids ? request.game_pids() : game_pids()).empty()) {
    d.step = PlayStep::Note;
    d.note = StatusNote{ALREADY_RUNNING_NOTE, note_colour::caveat};
    return d;
  }
  d.me3_detected = true;
  if (request.me3.find) d.me3_exe = request.me3.find();
  if (!d.me3_exe) {
    d.step = PlayStep::Me3Dialog;
    return d;
  }
  if (request.me3.version) d.me3_version = request.me3.version(*d.me3_exe);
  if (d.me3_version && !request.state.me3_keep_own && is_newer_version(ME3_MIN_VERSION, *d.me3_version)) {
    d.step = PlayStep::Me3Dialog;
    return d;
  }
  if (request.session_active) {
    d.step = PlayStep::Note;
    d.note = StatusNote{"Nightreign is already starting. Give it a moment.", note_colour::caveat};
    return d;
  }
  d.steam = read_steam();
  if (!allows_play(d.steam)) {
    d.step = PlayStep::SteamDialog;
    return d;
  }
  d.close_steam_dialog = true;
  const std::string savefile = read_profile_savefile(request.install_dir, *request.profile).value_or(DEFAULT_MOD_SAVE);
  std::optional<SavesLock> held;
  if (!request.launcher_dir.empty()) {
    Result<SavesLock> taken = lock_named_install(LauncherConfig{{}, request.launcher_dir});
    if (!taken) {
      d.step = PlayStep::Note;
      d.note = red(taken.error());
      return d;
    }
    held.emplace(std::move(*taken));
  }
  d.migration = migrate_saves(savefile, request.state.save_override);
  held.reset();
  if (d.steam.kind == SteamStateKind::Unknown)
    d.migration.notes.push_back("couldn't check Steam (" + d.steam.error + "); make sure it is running");
  if (!d.migration.problem || request.state.skip_save_checks) {
    d.step = PlayStep::Launch;
    d.notes = d.migration.notes;
  } else {
    d.step = PlayStep::SaveProblemDialog;
  }
  return d;
}

platform::ChildOptions me3_launch_options(const fs::path& me3_exe, const std::optional<fs::path>& managed_exe,
                                          const fs::path& profile, const std::optional<fs::path>& log) {
  platform::ChildOptions o;
  o.program = me3_exe;
  if (managed_exe && same_path_text(*managed_exe, me3_exe)) {
    fs::path bin = me3_exe.parent_path();
    o.args = {"--windows-binaries-dir", bin.empty() ? std::string(".") : path_text_lossy(bin)};
  }
  for (const char* a : {"launch", "-g", "nightreign", "-p"}) o.args.emplace_back(a);
  o.args.push_back(path_text_lossy(profile));
  o.cwd = profile.parent_path().empty() ? fs::path(".") : profile.parent_path();
  o.no_window = true;
  o.null_output = true;
  if (log) {
    // The log is optional: when it cannot be made, standard error goes nowhere. It is made
    // new in the data folder and renamed into place, so the child never writes through a
    // link left under its name.
    if (auto folder = platform::OwnedTree::open_or_create(log->parent_path())) {
      auto made = folder->create_file(log->filename());
      if (made && !made->commit(false)) o.stderr_file = *log;
    }
  }
  return o;
}

LaunchResult launch_via_me3(const LaunchRequest& request, std::vector<std::string> notes) {
  LaunchResult r;
  if (!request.profile) return r;
  const fs::path& profile = *request.profile;
  const fs::path custom = custom_save_profile_path(profile);
  fs::path launch_profile = profile;
  std::optional<SavesLock> held;  // let go before Mod Engine 3 starts
  if (!request.launcher_dir.empty()) {
    Result<SavesLock> taken = lock_same_install(LauncherConfig{request.install_dir, request.launcher_dir});
    if (!taken) {
      r.note = red(taken.error());
      return r;
    }
    held.emplace(std::move(*taken));
  }

  if (const auto& o = request.state.save_override) {
    auto folder = saves_dir_for_current_account();
    if (!folder) {
      r.note = red(NO_ACCOUNT_NOTE);
      return r;
    }
    const fs::path s = *folder / u8path(*o);
    auto account = platform::OwnedTree::open(*folder);
    if (!account) {
      r.note = red(account.error().text());
      return r;
    }
    const std::string marker = ascii_lower(path_text_lossy(s.filename())) + ".pre-orvandel-";
    bool backed_up = false;
    if (auto listed = account->list(u8path(*o).parent_path()))
      for (const platform::FolderEntry& e : *listed)
        backed_up = backed_up || ascii_lower(path_text_lossy(e.name)).rfind(marker, 0) == 0;
    if (!backed_up) {
      if (auto b = backup_copy(*account, u8path(*o), "pre-orvandel"); !b) {
        r.note = red(b.error());
        return r;
      }
    }
    auto written = write_profile_savefile(request.install_dir, profile, *o);
    if (!written) {
      r.note = red(written.error());
      return r;
    }
    launch_profile = custom;
    notes.push_back("using save " + *o);
  } else {
    auto v = read_profile_savefile(request.install_dir, profile);
    std::string safe = v ? profile_save_name(*v) : std::string();
    if (v && !ascii_iequals(safe, *v)) {
      auto written = write_profile_savefile(request.install_dir, profile, safe);
      if (!written) {
        r.note = red(written.error());
        return r;
      }
      launch_profile = custom;
    } else {
      remove_custom_save_profile(request.install_dir, profile);  // the custom copy of an earlier launch
    }
  }

  if (request.relink_aliases) request.relink_aliases();
  if (auto seeds = write_seed_switches(request.install_dir, request.state.seeds_off); !seeds)
    notes.push_back(seeds.error());

  held.reset();

  std::optional<fs::path> log;
  if (auto data = launcher_data_dir()) log = *data / ME3_OUTPUT_LOG;
  std::vector<std::uint32_t> before = request.watch.game_pids ? request.watch.game_pids() : game_pids();

  std::optional<fs::path> me3;
  if (request.me3.find) me3 = request.me3.find();
  if (!me3) {
    r.note = red("Mod Engine 3 isn't installed.");
    return r;
  }
  auto child = platform::spawn_child(me3_launch_options(
      *me3, request.me3.managed_exe ? request.me3.managed_exe() : std::nullopt, launch_profile, log));
  if (!child) {
    // The note names me3 itself, so its own error is the system's text alone.
    r.note = red("could not start me3: " + child.error().text_after_naming(*me3));
    return r;
  }

  notes.insert(notes.begin(), STARTING_NOTE);
  std::string text;
  for (std::size_t i = 0; i < notes.size(); ++i) text += (i ? " \u00b7 " : "") + notes[i];
  r.note = StatusNote{text, note_colour::success};

  if (request.state.crash_upload.value_or(false) || request.state.logs_upload.value_or(false)) {
    if (auto self = platform::current_exe_path()) {
      platform::ChildOptions after;
      after.program = *self;
      after.args = {AFTER_GAME_OPTION};
      after.no_window = true;
      after.detached = true;
      (void)platform::spawn_child(after);  // the after-game run is a bonus; PLAY goes on without it
    }
  }

  r.close_after_launch = request.state.close_on_launch.value_or(request.default_close_on_launch);
  GameSession session;
  r.session = session;
  WatchOptions watch = request.watch;
  if (!watch.game_pids) watch.game_pids = [] { return game_pids(); };
  start_game_watch(std::move(*child), std::move(before), log, session, request.repaint, std::move(watch));
  return r;
}

}  // namespace orv

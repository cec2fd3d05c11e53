#include "install/uninstall.h"

#include <algorithm>
#include <chrono>

#include "base/ascii.h"
#include "base/join.h"
#include "base/utf8.h"
#include "core/install_lock.h"
#include "core/locks.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "core/process_list.h"
#include "install/relocate.h"
#include "install/relocate_plan.h"
#include "platform/delayed_delete.h"
#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/self.h"

namespace orv {

namespace {

// How long the uninstall waits for the after-game copies it ends.
constexpr std::chrono::seconds AFTER_GAME_END_WAIT{5};

bool is_state_folder_name(const std::string& name) { return ascii_iequals(name, own::STATE_FOLDER); }

// Only the player's choices survive an uninstall that keeps the launcher, all of them but the
// answer about debug logs: that one is asked again at the next start (the one about crash
// reports stays).
InstallState kept_choices(const InstallState& old) {
  InstallState s;
  s.choices() = old.choices();
  s.logs_upload.reset();
  return s;
}

// A folder and its last name, trailing separators aside: the folder that holds it and the name.
std::pair<fs::path, fs::path> holder_and_name(const fs::path& folder) {
  const fs::path whole = folder.has_filename() ? folder : folder.parent_path();
  fs::path holder = whole.parent_path();
  if (holder.empty()) holder = ".";
  return {holder, whole.filename()};
}

// Removes the folder `folder` with everything in it, by its name in the folder that holds it,
// so a link left under its name goes as a link and nothing it leads to is touched. Errors are
// ignored.
void remove_folder_by_name(const fs::path& folder) {
  const auto [holder, name] = holder_and_name(folder);
  if (Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(holder)) (void)tree->remove_tree(name);
}

// The same for an empty folder only.
void remove_empty_folder_by_name(const fs::path& folder) {
  const auto [holder, name] = holder_and_name(folder);
  if (Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(holder))
    (void)tree->remove_empty_folder(name);
}

// Whether nothing has the name in the tree; an entry that cannot be looked at counts as there.
bool gone_from(const platform::OwnedTree& tree, const fs::path& name) {
  const Result<std::optional<platform::EntryInfo>, FileError> info = tree.entry(name);
  return info && !info->has_value();
}

}  // namespace

fs::path launcher_old_copy(const fs::path& exe) {
  fs::path p = exe;
  p.replace_extension(own::OLD_LAUNCHER_COPY_EXTENSION);
  return p;
}

std::vector<fs::path> launcher_files(const fs::path& exe) {
  const fs::path folder = exe.parent_path();
  return {exe, launcher_old_copy(exe), folder / own::FONTS_LICENSE_FILE, folder / own::WINDOW_MODULE_FILE};
}

std::vector<std::string> uninstall_entries(const fs::path& install_dir, const InstallState& state,
                                           const std::optional<fs::path>& exe) {
  std::vector<std::string> names = install_entries(install_dir, state, exe);
  std::erase_if(names, [](const std::string& n) { return ascii_iequals(n, own::SAVE_BACKUPS_FOLDER); });
  if (state.components.empty()) std::erase_if(names, [](const std::string& n) { return !is_state_folder_name(n); });
  std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return !is_state_folder_name(a) && is_state_folder_name(b);
  });
  return names;
}

UninstallPrompt prepare_uninstall_prompt(const fs::path& install_dir, const InstallState& state,
                                         const std::optional<fs::path>& exe) {
  UninstallPrompt p;
  p.install_dir = install_dir;
  p.entries = uninstall_entries(install_dir, state, exe);
  p.size = install_size(install_dir, p.entries);
  p.backups_present = platform::entry_exists(install_dir / own::SAVE_BACKUPS_FOLDER);
  return p;
}

Result<UninstallOutcome> uninstall(const LauncherConfig& config, const InstallState& given_state, bool purge_backups,
                                   bool remove_launcher, const JobProgressRef& progress, const UninstallHooks& hooks) {
  const bool game = hooks.game_running ? hooks.game_running() : game_running();
  if (game) return err("Close Nightreign before uninstalling.");
  const fs::path& install_dir = config.install_dir;
  const std::optional<fs::path> exe = hooks.exe_path ? hooks.exe_path() : platform::current_exe_path();
  auto step = [&](std::string_view what) {
    if (hooks.at_step) hooks.at_step(what);
  };

  // One writer from here to the end: no move or other uninstall from this launcher folder,
  // and nothing else changes the install while it is emptied.
  Result<InstallLock> folder_lock = lock_launcher_folder(config.launcher_dir);
  if (!folder_lock) return err(folder_lock.error());
  Result<std::optional<SettledMove>> settled = settle_interrupted_move(config.launcher_dir);
  if (!settled) return err(settled.error());
  if (MaybeError moved = check_install_location_unchanged(config)) return err(*moved);
  const InstallState state = settled->has_value() ? load_install_state(install_dir) : given_state;
  const fs::path state_folder = install_dir / own::STATE_FOLDER;
  // Taken even where the install has no state folder yet (the lock makes one, which goes with
  // the rest): the save tools hold the same lock while they write into save-backups.
  std::optional<InstallLock> lock;
  Result<InstallLock> taken = lock_install(install_dir);
  if (!taken) return err(taken.error());
  lock = std::move(*taken);

  std::vector<std::string> names = uninstall_entries(install_dir, state, exe);
  const fs::path backups = install_dir / own::SAVE_BACKUPS_FOLDER;
  if (purge_backups && platform::entry_exists(backups)) names.push_back(own::SAVE_BACKUPS_FOLDER);
  // The install folder, trusted as the settings name it: each entry goes by its name in it.
  const Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open(install_dir);

  // Everything but the state folder; it stays while anything else does, so the install is
  // still known, and it goes last, with the lock held until its lock file is all it holds.
  std::vector<std::string> left;
  bool state_folder_listed = false;
  for (const std::string& name : names) {
    if (is_state_folder_name(name)) {
      state_folder_listed = true;
      continue;
    }
    progress->start_phase("Removing Orvandel", name, 0);
    const std::optional<fs::path> path = entry_path(install_dir, name);
    if (!path) continue;
    const fs::path entry = path->filename();
    if (install) (void)install->remove_tree(entry);
    if (!install || !gone_from(*install, entry)) left.push_back(name);
    step("removed " + name);
  }
  auto refused = [&] {
    UninstallOutcome out;
    out.warn = true;
    out.message = "Couldn't remove " + join_texts(left, ", ") + " in " + path_text(install_dir) +
                  ". Close anything using it and try again.";
    return out;
  };
  if (!left.empty()) return refused();

  // The state folder. When the launcher stays, the player's choices are written first, so
  // no moment of the uninstall is without them.
  bool choices_saved = false;
  auto save_choices = [&]() -> MaybeError {
    if (MaybeFileError e = save_install_state(kept_choices(state), install_dir))
      return path_text(install_dir) + ": " + e->reason;
    choices_saved = true;
    step("choices saved");
    return std::nullopt;
  };
  if (state_folder_listed) {
    progress->start_phase("Removing Orvandel", own::STATE_FOLDER, 0);
    if (!remove_launcher) {
      if (MaybeError e = save_choices()) return err(*e);
    }
    const std::optional<std::string> keep =
        remove_launcher ? std::nullopt : std::optional<std::string>(own::INSTALL_STATE_FILE);
    if (lock) (void)remove_state_folder(install_dir, *lock, keep);
    else if (remove_launcher && install) (void)install->remove_tree(own::STATE_FOLDER);
    const std::optional<std::vector<platform::FolderEntry>> rest = platform::list_folder(state_folder);
    if (remove_launcher ? platform::entry_exists(state_folder) : (rest && rest->size() > 1)) {
      left.push_back(own::STATE_FOLDER);
      return refused();
    }
    step("state folder removed");
  }

  // The launcher's data folder goes whole, unless the install or the launcher lives in it:
  // then the player's own files may be in it too, and it stays.
  if (std::optional<fs::path> data = launcher_data_dir()) {
    if (!lies_within(install_dir, *data) && !lies_within(config.launcher_dir, *data)) remove_folder_by_name(*data);
  }
  step("data folder removed");

  std::string note;
  if (!purge_backups && platform::entry_exists(backups))
    note = " Your save backups are still in " + path_text(backups) + ".";

  UninstallOutcome out;
  if (!remove_launcher) {
    if (!choices_saved) {
      if (MaybeError e = save_choices()) return err(*e);
    }
    out.message = "Orvandel was removed." + note;
    return out;
  }

  if (!same_folder(install_dir, config.launcher_dir)) remove_empty_folder_by_name(install_dir);
  if (Result<platform::OwnedTree, FileError> launcher = platform::OwnedTree::open(config.launcher_dir))
    (void)launcher->remove(SETTINGS_FILE_NAME);
  step("settings removed");
  bool scheduled = false;
  // The running launcher cannot remove its own executable; the system's delayed deletion does,
  // once this process has ended. It is the one change here not made through the launcher
  // folder's tree: the command it starts deletes fixed names of that folder, by name.
  // Nothing may still run from the executable by then (Windows keeps a running one): its own
  // after-game copies, which would send from the data folder just removed, are ended first,
  // and any other process of it (another window) leaves the launcher to be deleted by hand.
  if (exe) {
    (void)end_after_game_copies(*exe, AFTER_GAME_END_WAIT);
    step("after-game copies ended");
    if (processes_of(*exe).empty()) {
      const std::vector<fs::path> files = launcher_files(*exe);
      scheduled =
          hooks.remove_launcher_later ? hooks.remove_launcher_later(files) : !platform::start_delayed_delete(files);
    }
  }
  if (scheduled) {
    out.message = "Orvandel was removed." + note;
    out.close = true;
  } else {
    out.message = "The mod was removed, but delete the launcher by hand." + note;
    out.warn = true;
  }
  return out;
}

}  // namespace orv

#include "install/uninstall.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"
#include "core/locks.h"
#include "core/paths.h"
#include "install/install_lock.h"
#include "install/relocate.h"
#include "install/relocate_plan.h"
#include "platform/delayed_delete.h"
#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/self.h"

namespace orv {

namespace {

bool is_state_folder_name(const std::string& name) { return ascii_iequals(name, ".orvandel"); }

// Only the player's answers survive an uninstall that keeps the launcher.
InstallState kept_choices(const InstallState& old) {
  InstallState s;
  s.close_on_launch = old.close_on_launch;
  s.crash_upload = old.crash_upload;
  s.crash_include_dump = old.crash_include_dump;
  s.move_prompted = old.move_prompted;
  s.save_override = old.save_override;
  s.skip_save_checks = old.skip_save_checks;
  s.me3_keep_own = old.me3_keep_own;
  s.seeds_off = old.seeds_off;
  return s;
}

}  // namespace

fs::path launcher_old_copy(const fs::path& exe) {
  fs::path p = exe;
  p.replace_extension("exe.old");
  return p;
}

std::vector<std::string> uninstall_entries(const fs::path& install_dir, const InstallState& state,
                                           const std::optional<fs::path>& exe) {
  std::vector<std::string> names = install_entries(install_dir, state, exe);
  std::erase_if(names, [](const std::string& n) { return ascii_iequals(n, "save-backups"); });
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
  p.backups_present = platform::entry_exists(install_dir / "save-backups");
  return p;
}

Result<UninstallOutcome> uninstall(const LauncherConfig& config, const InstallState& state, bool purge_backups,
                                   bool remove_launcher, const JobProgressRef& progress,
                                   const UninstallHooks& hooks) {
  const bool game = hooks.game_running ? hooks.game_running() : game_running();
  if (game) return err("Close Nightreign before uninstalling.");
  const fs::path& install_dir = config.install_dir;
  const std::optional<fs::path> exe = hooks.exe_path ? hooks.exe_path() : platform::current_exe_path();
  // One writer per install: nothing installs into the folder while it is emptied.
  Result<InstallLock> lock = lock_install(install_dir);
  if (!lock) return err(lock.error());

  std::vector<std::string> names = uninstall_entries(install_dir, state, exe);
  const fs::path backups = install_dir / "save-backups";
  if (purge_backups && platform::entry_exists(backups)) names.push_back("save-backups");

  std::vector<std::string> left;
  for (const std::string& name : names) {
    // The state stays while anything else does, so the install is still known.
    if (is_state_folder_name(name) && !left.empty()) continue;
    if (is_state_folder_name(name)) lock->release();  // its lock file goes with it
    progress->start_phase("Removing Orvandel", name, 0);
    const std::optional<fs::path> path = entry_path(install_dir, name);
    if (!path) continue;
    remove_path(*path);
    if (platform::entry_exists(*path)) left.push_back(name);
  }
  lock->release();
  if (!left.empty()) {
    UninstallOutcome out;
    out.warn = true;
    out.message = "Couldn't remove " + join_texts(left, ", ") + " in " + path_text(install_dir) +
                  ". Close anything using it and try again.";
    return out;
  }

  // The launcher's data folder goes whole, unless the install or the launcher lives in it:
  // then the player's own files may be in it too, and it stays.
  if (std::optional<fs::path> data = launcher_data_dir()) {
    if (!path_within(install_dir, *data) && !path_within(config.launcher_dir, *data)) remove_path(*data);
  }

  std::string note;
  if (!purge_backups && platform::entry_exists(backups))
    note = " Your save backups are still in " + path_text(backups) + ".";

  UninstallOutcome out;
  if (!remove_launcher) {
    if (MaybeError e = save_install_state(kept_choices(state), install_dir))
      return err(path_text(install_dir) + ": " + state_error_reason(*e, install_dir));
    out.message = "Orvandel was removed." + note;
    return out;
  }

  if (!same_path(install_dir, config.launcher_dir)) (void)platform::remove_empty_folder(install_dir);
  (void)platform::remove_file(config.launcher_dir / SETTINGS_FILE_NAME);
  bool scheduled = false;
  if (exe) {
    const fs::path old_copy = launcher_old_copy(*exe);
    scheduled = hooks.remove_launcher_later ? hooks.remove_launcher_later(*exe, old_copy)
                                            : !platform::start_delayed_delete({*exe, old_copy});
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

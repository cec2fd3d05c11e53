#include "core/install_lock.h"

#include <vector>

#include "base/utf8.h"
#include "core/own_names.h"
#include "core/paths.h"
#include "platform/file_tree.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"

namespace orv {

namespace {

fs::path state_lock_name() { return fs::path(own::STATE_FOLDER) / own::INSTALL_LOCK_FILE; }

}  // namespace

Result<InstallLock> take_lock(const platform::OwnedTree& tree, const fs::path& relative, bool remove_file) {
  InstallLock lock;
  lock.remove_file_ = remove_file;
  FileError error;
  switch (lock.lock_.try_lock(tree, relative, error)) {
    case platform::FileLock::Outcome::Locked: return lock;
    case platform::FileLock::Outcome::HeldElsewhere: return err(INSTALL_BUSY_TEXT);
    case platform::FileLock::Outcome::Failed: break;
  }
  return err(error.text());
}

fs::path install_lock_path(const fs::path& install_dir) {
  return install_dir / own::STATE_FOLDER / own::INSTALL_LOCK_FILE;
}

Result<InstallLock> lock_install(const fs::path& install_dir) {
  const fs::path state_folder = install_dir / own::STATE_FOLDER;
  // The install folder is trusted as it is named; below it the state folder and its lock file
  // are walked part by part, so a link left under either name is refused or replaced.
  Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open_or_create(install_dir);
  if (!install) return err(path_text(state_folder) + ": " + install.error().reason);
  if (MaybeFileError e = install->make_folders(own::STATE_FOLDER))
    return err(path_text(state_folder) + ": " + e->reason);
  return take_lock(*install, state_lock_name(), false);
}

std::string install_moved_text(const fs::path& named) {
  return "The settings now name " + path_text(named) + " as the install folder. Restart the launcher, then try again.";
}

namespace {

// The install folder the settings beside the launcher name now.
fs::path named_install(const fs::path& launcher_dir) {
  return resolve_config(launcher_dir, read_settings(launcher_dir)).install_dir;
}

}  // namespace

MaybeError check_install_location_unchanged(const LauncherConfig& config) {
  const fs::path named = named_install(config.launcher_dir);
  if (same_folder(named, config.install_dir)) return std::nullopt;
  return install_moved_text(named);
}

namespace {

// The folders from `folder` up that are not there, innermost first.
std::vector<fs::path> missing_folders(const fs::path& folder) {
  std::vector<fs::path> missing;
  for (fs::path p = folder; !p.empty() && !platform::entry_exists(p); p = p.parent_path()) {
    missing.push_back(p);
    if (!p.has_relative_path()) break;
  }
  return missing;
}

// Takes away again the folders of `made` (innermost first, as missing_folders lists them) that
// are empty, each by its name below the existing folder that holds the outermost.
void remove_made_folders(const std::vector<fs::path>& made) {
  if (made.empty()) return;
  fs::path above = made.back().parent_path();
  if (above.empty()) above = ".";
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(above);
  if (!tree) return;
  for (const fs::path& folder : made)
    (void)tree->remove_empty_folder(folder.lexically_relative(made.back().parent_path()));
}

}  // namespace

Result<InstallLock> lock_configured_install(const LauncherConfig& config, const std::function<void()>& after_reading) {
  if (MaybeError moved = check_install_location_unchanged(config)) return err(*moved);
  if (after_reading) after_reading();
  const fs::path file = install_lock_path(config.install_dir);
  const std::vector<fs::path> made = missing_folders(file.parent_path());
  const bool file_was_there = platform::entry_exists(file);
  Result<InstallLock> lock = lock_install(config.install_dir);
  MaybeError refused = lock ? check_install_location_unchanged(config) : MaybeError(lock.error());
  if (!refused) return lock;
  if (lock && file_was_there) lock->release();
  else if (lock) lock->release_and_remove();
  remove_made_folders(made);
  return err(*refused);
}

SavesLock::~SavesLock() {
  if (!lock_.held()) return;
  if (made_file_) lock_.release_and_remove();
  else lock_.release();
  remove_made_folders(made_);
}

Result<SavesLock> lock_named_install(const LauncherConfig& config, const std::function<void()>& after_reading) {
  // A move or an uninstall that ends between the reading and the lock leaves the lock of the
  // folder it left free: the settings are read again under it, and the folder they name then
  // is the one worked in.
  for (int attempt = 0; attempt < 3; ++attempt) {
    SavesLock held;
    held.install_dir_ = named_install(config.launcher_dir);
    if (after_reading) after_reading();
    const fs::path file = install_lock_path(held.install_dir_);
    held.made_ = missing_folders(file.parent_path());
    held.made_file_ = !platform::entry_exists(file);
    Result<InstallLock> lock = lock_install(held.install_dir_);
    if (!lock) {
      remove_made_folders(held.made_);
      return err(lock.error());
    }
    held.lock_ = std::move(*lock);
    if (same_folder(named_install(config.launcher_dir), held.install_dir_)) return held;
  }
  return err(INSTALL_BUSY_TEXT);
}

Result<SavesLock> lock_same_install(const LauncherConfig& config) {
  Result<SavesLock> held = lock_named_install(config);
  if (held && !same_folder(held->install_dir(), config.install_dir))
    return err(install_moved_text(held->install_dir()));
  return held;
}

fs::path launcher_lock_path(const fs::path& launcher_dir) { return launcher_dir / own::LAUNCHER_LOCK_FILE; }

Result<InstallLock> lock_launcher_folder(const fs::path& launcher_dir) {
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open(launcher_dir);
  if (!folder) return err(path_text(launcher_lock_path(launcher_dir)) + ": " + folder.error().reason);
  return take_lock(*folder, own::LAUNCHER_LOCK_FILE, true);
}

MaybeFileError remove_state_folder(const fs::path& install_dir, InstallLock& lock,
                                   const std::optional<std::string>& keep) {
  Result<platform::OwnedTree, FileError> install = platform::OwnedTree::open(install_dir);
  if (!install) {
    lock.release_and_remove();
    return install.error();
  }
  MaybeFileError first;
  // The names are read by the path; each goes by its name walked from the install folder.
  if (std::optional<std::vector<platform::FolderEntry>> listed =
          platform::list_folder(install_dir / own::STATE_FOLDER)) {
    for (const platform::FolderEntry& e : *listed) {
      if (e.name == own::INSTALL_LOCK_FILE || (keep && path_text(e.name) == *keep)) continue;
      MaybeFileError removed = install->remove_tree(fs::path(own::STATE_FOLDER) / e.name);
      if (removed && !first) first = removed;
    }
  }
  lock.release_and_remove();
  if (keep) return first;
  MaybeFileError removed = install->remove_tree(own::STATE_FOLDER);
  return first ? first : removed;
}

}  // namespace orv

#pragma once
// One writer per install: every run that changes an install's files (install, update,
// verify, move, uninstall) or the player's saves and their backups (start over, the save
// migration, the save dialogs, the seed switches, the custom-save profile) holds an exclusive
// lock on `.orvandel/lock` while it works, so two launchers never work under each other. A move or an uninstall also
// holds the lock of the launcher folder, whose settings file, its temporary name and the
// record of a move in progress all of them share.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/result.h"
#include "core/config.h"
#include "platform/file_lock.h"

namespace orv {

namespace fs = std::filesystem;

// The text a second writer gets.
inline constexpr const char* INSTALL_BUSY_TEXT =
    "Another Orvandel launcher is changing this install. Wait for it to finish, then try again.";

// Held for as long as the object lives; release() drops it early.
class InstallLock {
 public:
  InstallLock() = default;
  ~InstallLock() {
    if (remove_file_) lock_.release_and_remove();
  }
  InstallLock(InstallLock&&) = default;
  InstallLock& operator=(InstallLock&&) = default;
  void release() { lock_.release(); }
  // Removes the lock file while it is still held, then lets go.
  void release_and_remove() { lock_.release_and_remove(); }
  bool held() const { return lock_.held(); }

 private:
  friend Result<InstallLock> take_lock(const platform::OwnedTree& tree, const fs::path& relative, bool remove_file);
  platform::FileLock lock_;
  bool remove_file_ = false;  // the file goes when the lock does
};

// The lock file of an install: `.orvandel/lock`.
fs::path install_lock_path(const fs::path& install_dir);

// Creates the install folder and its `.orvandel` when missing (never through a link left under
// the state folder's or the lock file's name) and takes the lock without waiting. The error is INSTALL_BUSY_TEXT when
// another launcher holds it, else the file's path and the system's text.
Result<InstallLock> lock_install(const fs::path& install_dir);

// None while the settings file beside the launcher still names `config.install_dir` (the
// same folder, by what the names resolve to); else the text that stops a writer working on a
// folder that is no longer the install, naming the folder the settings name now.
MaybeError check_install_location_unchanged(const LauncherConfig& config);

// The text that stops a writer working on a folder that is no longer the install, naming the
// folder the settings name now.
std::string install_moved_text(const fs::path& named);

// The lock of the install for a writer that read the settings when it started (an update, a
// verify, a repair): a move or an uninstall may have ended since, leaving the lock of the
// folder it left free. Taken only while the settings still name `config.install_dir`, and
// the settings read again once it is held. The install folder and its `.orvandel` are made
// only for the folder the settings name: when they name another one, whatever this call
// made is taken away again and the error is check_install_location_unchanged's.
// `after_reading`, when given, runs between the first reading and the lock (for tests).
Result<InstallLock> lock_configured_install(const LauncherConfig& config,
                                            const std::function<void()>& after_reading = {});

// The lock of the install a writer of the player's saves and their backups works in, and that
// folder: the one the settings beside the launcher name once the lock is held. What was made
// only to hold the lock (the install folder, its `.orvandel`, the lock file) is taken away
// again, when empty, as the lock is dropped with the object, so a save tool run where nothing
// is installed leaves nothing behind.
class SavesLock {
 public:
  SavesLock(SavesLock&&) noexcept = default;
  SavesLock& operator=(SavesLock&&) = delete;
  ~SavesLock();
  const fs::path& install_dir() const { return install_dir_; }

 private:
  friend Result<SavesLock> lock_named_install(const LauncherConfig&, const std::function<void()>&);
  SavesLock() = default;
  fs::path install_dir_;
  InstallLock lock_;
  std::vector<fs::path> made_;  // the folders made for the lock, innermost first
  bool made_file_ = false;      // the lock file was made for it
};

// Reads the settings of `config.launcher_dir`, takes the lock of the install they name without
// waiting and reads them again: when a move or an uninstall ended in between and they name
// another folder, that lock is let go and the one of the folder named now is taken (a few
// tries, then INSTALL_BUSY_TEXT). The error is INSTALL_BUSY_TEXT when another launcher holds
// the lock, else the lock's own. `after_reading`, when given, runs between each reading and
// the lock (for tests).
Result<SavesLock> lock_named_install(const LauncherConfig& config, const std::function<void()>& after_reading = {});

// The same for a writer that works on the install as the window has it (its profile, its state,
// its seeds): refused with install_moved_text when the settings name another folder than
// `config.install_dir` now.
Result<SavesLock> lock_same_install(const LauncherConfig& config);

// The lock of a launcher folder's settings, `orvandel-launcher.lock` beside them: one move
// or uninstall at a time. Its file goes when the lock is dropped with the object.
fs::path launcher_lock_path(const fs::path& launcher_dir);
Result<InstallLock> lock_launcher_folder(const fs::path& launcher_dir);

// Empties the install's `.orvandel` while `lock`, its lock, is held: every entry but the
// lock file and `keep` (when given) goes, then the lock file with the lock let go, then
// the folder itself unless something was kept. Each is removed by its name, walked from the
// install folder, so a state folder swapped for a link meanwhile is never entered. Returns
// the first error.
MaybeFileError remove_state_folder(const fs::path& install_dir, InstallLock& lock,
                                   const std::optional<std::string>& keep = std::nullopt);

}  // namespace orv

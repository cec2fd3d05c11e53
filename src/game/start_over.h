#pragma once
// Starting the mod save over from the account's vanilla save, all or nothing, and the
// plain backups of every account's mod saves into the install's save-backups folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/config.h"
#include "core/own_names.h"
#include "core/status_note.h"

namespace orv {

namespace fs = std::filesystem;

struct StartedOver {
  std::optional<fs::path> backup;
  std::vector<std::string> moved;
};

// StartedOver { backup: Some("..."), moved: ["NR0000.orv"] }
std::string started_over_debug(const StartedOver& r);

// The install's folder of save backups, and what each old file's name in the account folder
// takes while the new mod save is put in place.
inline constexpr auto SAVE_BACKUPS = own::SAVE_BACKUPS_FOLDER;
inline constexpr auto START_OVER_OLD_SUFFIX = own::START_OVER_OLD_SUFFIX;

Result<StartedOver> start_over(const fs::path& account_folder, const fs::path& save_backups);
// The same with the lock of the install held (core/install_lock.h), into the save-backups of
// the install the settings name once it is: no move or uninstall runs meanwhile, and the
// backup is where the install is. The lock's error when it cannot be taken.
Result<StartedOver> start_over_in_install(const LauncherConfig& config, const fs::path& account_folder);

// save-backups/<account>/<stamp>, or <stamp>-2, -3 ... when taken.
fs::path start_over_backup_dir(const fs::path& save_backups, const fs::path& account_folder);

std::string old_save_note(const std::optional<fs::path>& backup, const std::string& fallback);

struct StartOverCandidate {
  fs::path folder;
  fs::file_time_type vanilla_time{};
  bool logged_in = false;
};

struct StartOverPrompt {
  std::vector<StartOverCandidate> candidates;
  std::size_t chosen = 0;
  std::optional<std::string> error;
};

// The dialog's opening state, or the red note to show instead. `game_running` is asked
// first (the window passes the process check).
Result<StartOverPrompt> prepare_start_over(bool game_running);
inline constexpr const char* GAME_RUNNING_NOTE = "Close the game first: its save is in use.";

// Copies the mod saves (by every name they may have) of every account into save-backups.
StatusNote back_up_saves(const fs::path& install_dir, const std::string& mod_save_name);
// The same with the install's lock held, into the install the settings name once it is.
StatusNote back_up_saves(const LauncherConfig& config, const std::string& mod_save_name);

}  // namespace orv

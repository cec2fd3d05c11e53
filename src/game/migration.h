#pragma once
// Before every launch: bring each account folder's progress into the mod save once, then
// check the save the game will load for the logged-in account. Also the save override,
// the save picker's candidates and restoring a damaged save from the game's .bak copy.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/config.h"
#include "core/install_state.h"
#include "core/status_note.h"
#include "game/save_format.h"

namespace orv {

namespace fs = std::filesystem;

struct SaveProblem {
  fs::path path;
  std::string why;
  bool bak_ok = false;
  bool operator==(const SaveProblem&) const = default;
};

struct SaveMigration {
  std::vector<std::string> notes;
  std::optional<SaveProblem> problem;
};

// SaveProblem { path: "...", why: "...", bak_ok: false }
std::string save_problem_debug(const SaveProblem& problem);

SaveMigration migrate_saves(const std::string& mod_save_name, const std::optional<std::string>& save_override);

// What one account folder's migration did: at most one note and one error.
struct FolderMigration {
  std::optional<std::string> note;
  std::optional<std::string> error;
};
FolderMigration migrate_folder(const fs::path& folder, const std::string& mod_save_name);

// The save picker's opening state (its window half draws it).
struct SavePicker {
  fs::path folder;
  std::string mod_save_name;
  std::vector<std::string> candidates;
  std::optional<std::size_t> selected;
  std::optional<Result<SaveInfo>> selected_check;
  bool understood = false;
  bool skip_save_checks = false;
};

// None with the amber note when no account folder is known.
Result<SavePicker> list_save_candidates(const std::string& mod_save_name,
                                        const std::optional<std::string>& save_override, bool skip_save_checks);
inline constexpr const char* NO_ACCOUNT_NOTE =
    "Couldn't tell which Steam account you're using. Start Steam and try again.";

// The picker ended with `choice` (none: cancel, which changes nothing). A choice equal to
// the mod save name clears the override, any other becomes it; the skip flag is taken and
// the install state written.
MaybeError apply_save_choice(InstallState& state, const fs::path& install_dir, const std::optional<std::string>& choice,
                             bool skip_save_checks, const std::string& mod_save_name);
// The same in the window's install with its lock held (core/install_lock.h); refused when
// another launcher holds it or the settings name another install now. Nothing is changed then.
MaybeError apply_save_choice(InstallState& state, const LauncherConfig& config,
                             const std::optional<std::string>& choice, bool skip_save_checks,
                             const std::string& mod_save_name);

StatusNote restore_from_backup(const fs::path& problem_path);
// The same with the install's lock held, as every writer of the saves holds it.
StatusNote restore_from_backup(const LauncherConfig& config, const fs::path& problem_path);

}  // namespace orv

#pragma once
// Removing the mod's files from the install folder, the launcher's data folder and, when
// asked, the save backups and the launcher itself. The player's saves are never touched.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "core/config.h"
#include "core/install_state.h"
#include "core/job_progress.h"

namespace orv {

namespace fs = std::filesystem;

struct UninstallOutcome {
  std::string message;  // for the status note or the console
  bool warn = false;    // something was left in place
  bool close = false;   // the launcher's own deletion was scheduled: the window closes
};

// The window's uninstall dialog: what goes and how big it is, and the two choices.
struct UninstallPrompt {
  fs::path install_dir;
  std::vector<std::string> entries;  // in removal order
  std::uint64_t size = 0;
  bool backups_present = false;  // the install folder holds save-backups
  bool purge_backups = false;    // "Also delete the save-backups folder"
  bool remove_launcher = true;   // "Also delete this launcher"
};

// The names the uninstall removes, in removal order: the install's entries without
// save-backups (only .orvandel when nothing is installed), .orvandel last.
std::vector<std::string> uninstall_entries(const fs::path& install_dir, const InstallState& state,
                                           const std::optional<fs::path>& exe);

UninstallPrompt prepare_uninstall_prompt(const fs::path& install_dir, const InstallState& state,
                                         const std::optional<fs::path>& exe);

// What the uninstall asks of the world. Left empty, each is the real thing.
struct UninstallHooks {
  std::function<bool()> game_running;
  std::function<std::optional<fs::path>()> exe_path;
  // Starts the delayed deletion of the launcher, its moved-aside copy and the files that came
  // beside it (launcher_files); false when it could not be started.
  std::function<bool(const std::vector<fs::path>& files)> remove_launcher_later;
  // After each step that changes something on disk, named (a test stops the uninstall there).
  std::function<void(std::string_view step)> at_step;
};

Result<UninstallOutcome> uninstall(const LauncherConfig& config, const InstallState& state, bool purge_backups,
                                   bool remove_launcher, const JobProgressRef& progress,
                                   const UninstallHooks& hooks = {});

// The self-update's moved-aside copy of an executable: its extension replaced by exe.old.
fs::path launcher_old_copy(const fs::path& exe);
// What the uninstall deletes once the launcher `exe` has ended: the executable, its
// moved-aside copy and what came beside it (the fonts' license, the Linux build's window).
std::vector<fs::path> launcher_files(const fs::path& exe);

}  // namespace orv

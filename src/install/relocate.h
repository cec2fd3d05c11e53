#pragma once
// Moving the whole install to another folder or drive and recording the new place in the
// launcher's settings file. Three ways: one rename per top-level entry on the same
// volume; a copy checked by SHA-256 through a staging folder otherwise (the old entries
// go only after the settings file names the new place); or starting fresh, where nothing
// moves and the next update check downloads the release into the new folder.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/config.h"
#include "core/install_state.h"
#include "core/job_progress.h"
#include "install/relocate_plan.h"

namespace orv {

namespace fs = std::filesystem;

struct RelocateOutcome {
  fs::path new_dir;     // the new install folder
  std::string message;  // for the status note or the console
  bool warn = false;    // moved, but something was left behind
};

inline constexpr const char* MOVE_STAGING_NAME = ".orvandel-moving";
inline constexpr const char* LAUNCHER_WRITE_PROBE = ".orvandel-launcher-write-test";

// What the move asks of the world. Left empty, each is the real thing; tests put in
// their own (a stand-in game another test runs must not stop this one).
struct RelocateHooks {
  std::function<bool()> game_running;
  std::function<std::optional<fs::path>()> exe_path;
  std::function<void()> before_verify;  // between the copy and its verification
};

Result<RelocateOutcome> relocate_install(const LauncherConfig& config, const InstallState& state,
                                         const fs::path& new_dir, bool fresh, bool copy,
                                         const JobProgressRef& progress, const RelocateHooks& hooks = {});

// Removes a folder with everything in it, or a file; a link is removed as a link, never
// followed. Errors are ignored.
void remove_path(const fs::path& path);

// Deletes each of the plan's entries from its old install folder; returns the names that
// are still there afterwards.
std::vector<std::string> remove_old_entries(const MovePlan& plan);

}  // namespace orv

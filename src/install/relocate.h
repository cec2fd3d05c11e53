#pragma once
// Moving the whole install to another folder or drive and recording the new place in the
// launcher's settings file. Three ways: one rename per top-level entry on the same
// volume; a copy checked by SHA-256 through a staging folder otherwise (the old entries
// go only after the settings file names the new place); or starting fresh, where nothing
// moves and the next update check downloads the release into the new folder. The settings
// file is the commit point: a move stopped anywhere (the window closed, the process
// killed) is finished by the next start when the settings already name the new folder,
// and undone otherwise.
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
#include "core/own_names.h"
#include "install/relocate_plan.h"

namespace orv {

namespace fs = std::filesystem;

class InstallLock;

struct RelocateOutcome {
  fs::path new_dir;     // the new install folder
  std::string message;  // for the status note or the console
  bool warn = false;    // moved, but something was left behind
};

inline constexpr auto LAUNCHER_WRITE_PROBE = own::LAUNCHER_WRITE_PROBE;
// The probe of the process `pid` that tests whether the launcher folder takes a new file:
// LAUNCHER_WRITE_PROBE, a dot and the pid, so two launchers probing at once never take each
// other's, and one left by a killed run names a process that is gone.
fs::path launcher_write_probe(const fs::path& launcher_dir, std::uint32_t pid);

// What the move asks of the world. Left empty, each is the real thing; tests put in
// their own (a stand-in game another test runs must not stop this one).
struct RelocateHooks {
  std::function<bool()> game_running;
  std::function<std::optional<fs::path>()> exe_path;
  std::function<void()> before_verify;  // between the copy and its verification
  // After each step that changes something on disk, named (a test stops the move there).
  std::function<void(std::string_view step)> at_step;
};

Result<RelocateOutcome> relocate_install(const LauncherConfig& config, const InstallState& state,
                                         const fs::path& new_dir, bool fresh, bool copy, const JobProgressRef& progress,
                                         const RelocateHooks& hooks = {});

// Removes a folder with everything in it, or a file; a link is removed as a link, never
// followed. Errors are ignored.
void remove_path(const fs::path& path);

// Deletes each of the plan's entries from its old install folder, never one that is or
// holds the plan's target, and the state folder last (through `lock`, the old install's
// lock, when it is given); returns the names that are still there afterwards.
std::vector<std::string> remove_old_entries(const MovePlan& plan, InstallLock* lock = nullptr);

// A move that was interrupted (its record beside the settings file), finished when the
// settings file already names its new folder, else undone. Run with the launcher folder's
// lock held. None when there was nothing to settle; the error when the install's lock is
// held elsewhere or the undoing could not be done whole (the record then stays).
struct SettledMove {
  fs::path to;                    // the move's new folder
  bool finished = false;          // finished there (else undone)
  std::vector<std::string> left;  // old entries that could not be removed
};
Result<std::optional<SettledMove>> settle_interrupted_move(const fs::path& launcher_dir,
                                                           const RelocateHooks& hooks = {});
// The same at start-up: nothing happens while another launcher holds the folder (its move
// is still running), and errors are left for the next start. What was settled, if anything.
std::optional<SettledMove> finish_interrupted_move(const fs::path& launcher_dir);
// A settled move that was finished at `new_dir`: what the move there would have said.
std::optional<RelocateOutcome> outcome_of_finished_move(const SettledMove& settled, const fs::path& new_dir);

}  // namespace orv

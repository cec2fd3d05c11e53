#pragma once
// PLAY's checks and the launch through Mod Engine 3, as plain functions of plain
// records: the window gathers what they read, calls them, and carries out the answer.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/install_state.h"
#include "core/own_names.h"
#include "core/status_note.h"
#include "game/migration.h"
#include "game/steam.h"
#include "game/watch.h"
#include "platform/child_process.h"

namespace orv {

namespace fs = std::filesystem;

inline constexpr const char* ME3_MIN_VERSION = "0.10.1";
// The first part of the note a launch shows while the game starts.
inline constexpr const char* STARTING_NOTE = "Starting Nightreign via me3";
// PLAY while the game runs.
inline constexpr const char* ALREADY_RUNNING_NOTE =
    "Nightreign is already running. Close it before you start it again.";
// Mod Engine 3's error output of the last launch, in the launcher's data folder.
inline constexpr auto ME3_OUTPUT_LOG = own::ME3_OUTPUT_LOG;

// How PLAY finds Mod Engine 3; the window hands in find_me3, managed_me3_exe and
// me3_version.
struct Me3Lookup {
  std::function<std::optional<fs::path>()> find;
  std::function<std::optional<fs::path>()> managed_exe;
  std::function<std::optional<std::string>(const fs::path&)> version;
};

// What PLAY reads of the window.
struct PlayRequest {
  bool demo = false;
  std::optional<fs::path> profile;  // LauncherApp::me3_profile_path
  bool session_active = false;      // a launch is still being watched
  InstallState state;
  Me3Lookup me3;
  std::function<std::vector<std::uint32_t>()> game_pids;  // the running games; game_pids when empty
  // The launcher folder whose settings name the install: the saves are prepared with its lock
  // held (core/install_lock.h). Empty only where a test looks at the decisions alone.
  fs::path launcher_dir;
  fs::path install_dir;  // the folder the profile is read through
};

enum class PlayStep {
  Nothing,            // demo mode, or no profile
  Me3Dialog,          // open the Mod Engine 3 dialog (with `me3_version` when known)
  Note,               // show `note`
  SteamDialog,        // open the Steam dialog with `steam`
  SaveProblemDialog,  // keep `migration` for the save-problem dialog
  Launch,             // call launch_via_me3 with `notes`
};

struct PlayDecision {
  PlayStep step = PlayStep::Nothing;
  bool me3_detected = false;  // me3_exe / me3_version are a fresh detection to keep
  std::optional<fs::path> me3_exe;
  std::optional<std::string> me3_version;
  std::optional<StatusNote> note;
  SteamState steam;
  bool close_steam_dialog = false;
  SaveMigration migration;
  std::vector<std::string> notes;
};

// The window refreshes its install-drive warning before it calls this.
PlayDecision play(const PlayRequest& request, const std::function<SteamState()>& read_steam = steam_state);

// What the launch reads of the window.
struct LaunchRequest {
  fs::path install_dir;
  std::optional<fs::path> profile;
  InstallState state;
  bool default_close_on_launch = true;   // the settings' default
  std::function<void()> relink_aliases;  // links the installed components' aliases again
  std::function<void()> repaint;         // asks the window for a frame from any thread
  WatchOptions watch;                    // the production watch unless a test shortens it
  Me3Lookup me3;
  // As PlayRequest's: the profile, the seeds and the save override's copy are written with the
  // lock of `install_dir` held, and not at all when the settings name another install now.
  fs::path launcher_dir;
};

struct LaunchResult {
  std::optional<StatusNote> note;
  std::optional<GameSession> session;  // the new session to keep while the game starts
  bool close_after_launch = false;
};

// The Mod Engine 3 command line (program, arguments, folder, output) for a profile.
platform::ChildOptions me3_launch_options(const fs::path& me3_exe, const std::optional<fs::path>& managed_exe,
                                          const fs::path& profile, const std::optional<fs::path>& log);

LaunchResult launch_via_me3(const LaunchRequest& request, std::vector<std::string> notes);

// The mod save's name: the profile's `savefile` (NR0000.orv without one) made safe.
std::string mod_save_name(const fs::path& install_dir, const std::optional<fs::path>& profile);

// The production watch: 240 rounds of 500 ms over game_pids.
WatchOptions default_watch_options();

}  // namespace orv

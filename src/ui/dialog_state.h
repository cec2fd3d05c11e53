#pragma once
// The records behind the modal dialogs. A dialog is open while its field of LauncherApp is
// set; its own buttons clear it. Records whose dialogs are not drawn yet keep only what
// opens them.
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/locks.h"

namespace orv::ui {

// Change of install location: the folder it was opened for.
struct RelocatePrompt {
  std::string target;
};
struct UninstallPrompt {
  bool purge_backups = false;
  bool remove_launcher = false;
};
struct SavePicker {};
struct SaveProblemPrompt {
  std::string problem;
  bool bak_ok = false;
};
struct StartOverPrompt {};
struct BugReportDraft {
  std::string note;
};

// The Mod Engine 3 dialog: the version found (when too old) and a failed download's text.
struct Me3Prompt {
  std::optional<std::string> found_version;
  std::optional<std::string> failure;
};

// Files held open: the programs, texts of closes that failed, and the interrupted update's
// verify flag (the same update resumes from the dialog).
struct LockersPrompt {
  FilesInUse files;
  std::vector<std::string> close_failures;
  bool verify = false;
};

// The launcher-update dialog: other running copies, and a failed update's text.
struct OtherLaunchersPrompt {
  std::vector<ProcessInfo> others;
  std::optional<std::string> failure;
};

// What the Steam dialog shows.
enum class SteamShown { NotRunning, NotLoggedIn, Starting, Ready };

struct SteamPrompt {
  std::optional<SteamShown> state;  // none: closed
  double last_probe = std::numeric_limits<double>::infinity();  // window clock; +inf: never re-check
  bool starting_steam = false;
  bool me3_unreachable = false;
  bool open() const { return state.has_value(); }
};

}  // namespace orv::ui

#pragma once
// Removing the mod's files from the install folder, the launcher's data folder and, when
// asked, the save backups and the launcher itself. The player's saves are never touched.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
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

}  // namespace orv

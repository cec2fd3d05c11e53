#pragma once
// The records behind the modal dialogs. A dialog is open while its field of Dialogs is set;
// its own buttons clear it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/locks.h"
#include "game/migration.h"
#include "game/start_over.h"
#include "game/steam.h"
#include "install/relocate_plan.h"
#include "install/uninstall.h"
#include "reports/bug_report.h"
#include "reports/report_send.h"

namespace orv::ui {

// The change-location dialog shows a RelocatePrompt and the uninstall dialog an
// UninstallPrompt (both from the install layer).
using orv::RelocatePrompt;
using orv::UninstallPrompt;
// The bug-report dialog: what was gathered, the player's choices (the note among them),
// the line shown while a send or save runs, the last failure, and a send's result.
struct BugReportDraft {
  ReportContents contents;
  ReportOptions options;
  std::optional<std::string> busy;
  std::optional<std::string> error;
  std::optional<ReportSent> sent;
  bool logs_header_drawn = false;  // since the dialog opened: it opens with the header closed
};

// The Mod Engine 3 dialog: the version of the Mod Engine 3 found (none: none found) and the
// last failed download's text.
struct Me3Prompt {
  std::optional<std::string> version;
  std::optional<std::string> failure;
};

// Files held open: the programs, the red line under them (why closing failed, or what is
// still open), and the interrupted update's verify flag (the same update resumes from the
// dialog).
struct LockersPrompt {
  FilesInUse files;
  std::optional<std::string> message;
  bool verify = false;
};

// The launcher-update dialog: other running copies, and a failed update's text.
struct OtherLaunchersPrompt {
  std::vector<ProcessInfo> others;
  std::optional<std::string> failure;
};

// Every modal dialog's record, in the order the frame shows them.
struct Dialogs {
  std::optional<Me3Prompt> me3_prompt;
  SteamPrompt steam_prompt;                   // closed while its state is absent
  std::optional<SaveMigration> save_problem;  // the migration whose problem it shows
  std::optional<SavePicker> save_picker;
  std::optional<std::uint64_t> own_folder_offer;  // the install's size while the own-folder offer is open
  std::optional<RelocatePrompt> relocate_prompt;
  std::optional<UninstallPrompt> uninstall_prompt;
  std::optional<StartOverPrompt> start_over_prompt;
  std::optional<BugReportDraft> bug_report;
  std::optional<LockersPrompt> lockers_prompt;
  std::optional<OtherLaunchersPrompt> launcher_prompt;
};

}  // namespace orv::ui

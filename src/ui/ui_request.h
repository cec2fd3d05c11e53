#pragma once
// What a click in the action area or on a page asks the application to do. The widgets
// decide and paint; the frame carries the request out with the application's methods.
#include <filesystem>
#include <optional>
#include <string>

namespace orv::ui {

enum class UiRequestKind {
  None,
  CheckForUpdates,  // from the status strip; check.announce is already set
  InstallOrUpdate,  // start_job_after_lock_check with verification off
  UpdateLauncher,   // start_job_after_instance_check
  Play,
  ChooseInstallFolder,  // with `start_folder` when one is offered
  Verify,               // start_job_after_lock_check with verification on
  BackUpSave,
  StartOver,  // prepare_start_over
  OpenSaveFolder,
  OpenInstallFolder,
  OpenConnectionLog,
  BugReport,  // prepare_bug_report
  OpenModSettings,
  ListSaveCandidates,  // the save picker
  OpenMe3Dialog,       // with `me3_version` when one was found
  PrepareUninstall,
  OpenCrashReports,    // the install's crash-reports folder
  CrashChoiceChanged,  // the state is written and the crash upload started
  StateChanged,        // the state is written
};

struct UiRequest {
  UiRequestKind kind = UiRequestKind::None;
  std::optional<std::filesystem::path> start_folder;
  std::optional<std::string> me3_version;
  explicit operator bool() const { return kind != UiRequestKind::None; }
};

// Keeps the first request of a frame.
inline void merge_request(UiRequest& into, UiRequest r) {
  if (!into && r) into = std::move(r);
}

}  // namespace orv::ui

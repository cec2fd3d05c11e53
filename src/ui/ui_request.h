#pragma once
// What a click in the action area or on a page asks the application to do. The widgets
// decide and paint; the frame carries the request out with the application's methods.
#include <filesystem>
#include <optional>

namespace orv::ui {

enum class UiRequestKind {
  None,
  CheckForUpdates,  // from the status strip; announce_check is already set
  InstallOrUpdate,  // start_job_after_lock_check with verification off
  UpdateLauncher,   // start_job_after_instance_check
  Play,
  ChooseInstallFolder,  // with `start_folder` when one is offered
};

struct UiRequest {
  UiRequestKind kind = UiRequestKind::None;
  std::optional<std::filesystem::path> start_folder;
  explicit operator bool() const { return kind != UiRequestKind::None; }
};

// Keeps the first request of a frame.
inline void merge_request(UiRequest& into, UiRequest r) {
  if (!into && r) into = std::move(r);
}

}  // namespace orv::ui

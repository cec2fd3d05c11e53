#pragma once
// What the launcher-update dialog shows: other running copies of the launcher that keep it
// from updating itself, or why the update failed.
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_state.h"

namespace orv::ui {

struct LauncherButton {
  std::string caption;
  int answer = 0;
  bool red = false;
  std::optional<std::string> hover;
};

struct LauncherUpdateView {
  std::string title;
  std::optional<std::string> body;
  std::vector<std::string> lines;
  std::optional<std::string> failure;
  std::vector<LauncherButton> buttons;
  bool buttons_enabled = true;
};

// The launcher's download address: orvandel.exe beside the default manifest.
std::string launcher_download_url();
LauncherUpdateView launcher_update_view(const OtherLaunchersPrompt& prompt, bool busy);

// "Couldn't close {}. Close it in Task Manager, then press Try again."
std::string launcher_close_failed(const std::vector<CloseFailure>& failures);
// "Still open: {}."
std::string launchers_still_open(const std::vector<ProcessInfo>& others);

enum class LauncherAnswer { CloseThem = 0, TryAgain = 1, Close = 2, Download = 3, Copy = 4 };

}  // namespace orv::ui

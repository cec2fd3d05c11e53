#pragma once
// What the Mod Engine 3 dialog shows for its record: the install offer when none was found,
// the update offer for a found copy, and the failure of the last download.
#include <optional>
#include <string>

#include "ui/dialog_state.h"

namespace orv::ui {

// Mod Engine 3's public release page of the pinned release.
inline constexpr const char* ME3_RELEASE_PAGE = "https://github.com/garyttierney/me3/releases/tag/v0.13.0";

struct Me3DialogView {
  std::string title;
  std::string about;                   // what is there now
  std::string download;                // what the launcher offers
  std::optional<std::string> failure;  // red, with a grey hint under it
  std::string primary;                 // "Download and install" or "Try again"
  bool primary_enabled = true;
  bool keep_mine = false;  // "Keep mine and play", for a copy older than the minimum
};

// The found version is older than the lowest one Orvandel runs with.
bool me3_too_old(const std::optional<std::string>& version);
Me3DialogView me3_dialog_view(const Me3Prompt& prompt, bool busy);
inline constexpr const char* ME3_FAILURE_HINT = "You can try again, or install it yourself from the release page.";

// The buttons, as the frame carries them out.
enum class Me3Answer { Install = 0, KeepMine = 1, Cancel = 2 };

}  // namespace orv::ui

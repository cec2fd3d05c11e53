#pragma once
// The two first-start questions: whether to send crash reports, then debug logs. Nothing
// about the player's game leaves the machine before an answer.
#include <string>

#include "core/install_state.h"

namespace orv::ui {

// What scrubbing removes, as the consent dialog, the bug-report dialog and SETTINGS say it.
inline constexpr const char* REMOVED_DATA =
    "Steam IDs, your Windows user name, your PC's name, and the paths of your home and install folders";
// The logs archive's budget (the logs upload keeps to it).
inline constexpr std::uint64_t LOGS_BUDGET = 2'000'000;

struct ConsentView {
  float width = 420.f;
  std::string title;
  std::string body;
  std::string yes;
  std::string no = "Don't send";
};
ConsentView crash_consent_view();
ConsentView logs_consent_view();

// The crash question shows until it is answered, never in demo mode.
bool crash_consent_due(bool demo, const InstallState& state);
// The logs question follows once crash reports are answered; the preview option shows it
// whatever the state.
bool logs_consent_due(bool preview, bool demo, const InstallState& state);

}  // namespace orv::ui

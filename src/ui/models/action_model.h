#pragma once
// What the action area along the bottom of the window shows: which line the left column
// holds, and the big button's caption, second line, enabled state and action. Plain
// functions of a plain record, so action_area.cpp only paints what these decide.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "core/job_progress.h"

namespace orv {

// Everything the action area reads, copied out of the application each frame.
struct ActionInputs {
  bool demo = false;
  bool busy = false;        // a job runs
  bool has_status = false;  // a status note is set
  bool has_drive_warning = false;
  std::optional<std::string> check_error;                          // the last update check failed with this
  std::optional<std::string> manifest_version;                     // set when a manifest is known
  std::optional<std::pair<std::uint64_t, std::uint64_t>> pending;  // files, bytes
  std::optional<std::string> installed_release;
  bool core_installed = false;  // the installed components hold "core"
  bool profile_exists = false;  // the Mod Engine 3 profile file can be read
  ProgressSnapshot progress;
};

enum class LeftColumn { Progress, Status, DriveWarning, Offline, Hint };

enum class PrimaryAction { None, InstallOrUpdate, Play };

struct PrimaryButton {
  std::string caption;
  std::string second_line;
  bool enabled = false;
  PrimaryAction action = PrimaryAction::None;
  bool operator==(const PrimaryButton&) const = default;
};

inline constexpr const char* ACTION_HINT = "Everyone in a match must run the same Orvandel version.";

LeftColumn pick_left_column(const ActionInputs& in);
// "Offline mode — {}" with the check's error.
std::string offline_text(const std::string& check_error);
// The progress line: the label alone when nothing is counted, else label and sizes.
std::string progress_line_text(const ProgressSnapshot& p);
// The running job's caption, from its progress label.
std::string job_caption(const std::optional<std::string>& label);
// "Orvandel {}" with the manifest's version, "{}  ·  offline" with the installed release,
// or "Orvandel".
std::string version_line(const std::optional<std::string>& manifest_version,
                         const std::optional<std::string>& installed_release);
PrimaryButton primary_button(const ActionInputs& in);

// The filled share of a counted progress bar, 0..1.
float progress_fraction(std::uint64_t done, std::uint64_t total);
// The 120-px segment that sweeps an uncounted bar from `left` to `right` at clock t,
// clipped to the track; empty (first >= second) while it is outside.
std::pair<float, float> sweep_segment(float left, float right, double t);

// The folder the "Move…" button offers to start in: `Programs` under LOCALAPPDATA, when the
// variable is set, that folder exists and `drive_is_fine` finds nothing to warn about on it.
std::optional<std::filesystem::path> move_start_folder(
    const std::optional<std::string>& local_app_data,
    const std::function<bool(const std::filesystem::path&)>& drive_is_fine);

}  // namespace orv

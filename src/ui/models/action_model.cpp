#include "ui/models/action_model.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/utf8.h"
#include "core/display_text.h"
#include "core/version.h"

namespace orv {

namespace {

bool starts_with(const std::string& s, std::string_view p) { return s.rfind(p, 0) == 0; }
bool ends_with(const std::string& s, std::string_view p) {
  return s.size() >= p.size() && s.compare(s.size() - p.size(), p.size(), p) == 0;
}

}  // namespace

LeftColumn pick_left_column(const ActionInputs& in) {
  if (in.progress.label) return LeftColumn::Progress;
  if (in.has_status) return LeftColumn::Status;
  if (in.has_drive_warning) return LeftColumn::DriveWarning;
  if (in.check_error) return LeftColumn::Offline;
  return LeftColumn::Hint;
}

std::string offline_text(const std::string& check_error) { return fmt::format("Offline mode \u2014 {}", check_error); }

std::string progress_line_text(const ProgressSnapshot& p) {
  std::string label = p.label.value_or("");
  if (p.total == 0) return label;
  return fmt::format("{}   {} / {}", label, format_size(p.done), format_size(p.total));
}

std::string job_caption(const std::optional<std::string>& label) {
  if (!label) return "UPDATING";
  const std::string& l = *label;
  if (starts_with(l, "Checking") || starts_with(l, "Looking")) return "CHECKING";
  if (starts_with(l, "Moving") || starts_with(l, "Copying") || starts_with(l, "Verifying")) return "MOVING";
  if (starts_with(l, "Removing")) return "REMOVING";
  if (ends_with(l, "Mod Engine 3")) return "INSTALLING";
  return "UPDATING";
}

std::string version_line(const std::optional<std::string>& manifest_version,
                         const std::optional<std::string>& installed_release) {
  if (manifest_version) return fmt::format("Orvandel {}", *manifest_version);
  if (installed_release) return fmt::format("{}  \u00b7  offline", *installed_release);
  return "Orvandel";
}

PrimaryButton primary_button(const ActionInputs& in) {
  if (in.busy) {
    const ProgressSnapshot& p = in.progress;
    std::string second = p.label && p.total > 0 ? fmt::format("{}%", p.done * 100 / p.total) : "Please wait";
    return {job_caption(p.label), second, false, PrimaryAction::None};
  }
  std::uint64_t pending_files = in.pending ? in.pending->first : 0;
  std::uint64_t pending_bytes = in.pending ? in.pending->second : 0;
  if (in.manifest_version && !in.core_installed)
    return {"INSTALL", fmt::format("{} download", format_size(pending_bytes)), true, PrimaryAction::InstallOrUpdate};
  if (in.manifest_version && pending_files > 0)
    return {"UPDATE", fmt::format("to {}  \u00b7  {}", *in.manifest_version, format_size(pending_bytes)), true,
            PrimaryAction::InstallOrUpdate};
  std::string version = version_line(in.manifest_version, in.installed_release);
  if (in.demo) return {"PLAY", version, true, PrimaryAction::Play};
  if (!in.profile_exists) return {"PLAY", "Mod not installed", false, PrimaryAction::None};
  return {"PLAY", version, true, PrimaryAction::Play};
}

float progress_fraction(std::uint64_t done, std::uint64_t total) {
  if (total == 0) return 0;
  return static_cast<float>(std::min(1.0, static_cast<double>(done) / static_cast<double>(total)));
}

std::pair<float, float> sweep_segment(float left, float right, double t) {
  double phase = 0.6 * t - std::floor(0.6 * t);
  double p = phase * ((right - left) + 120.0) - 120.0;
  double a = left + std::max(p, 0.0);
  double b = std::min<double>(left + p + 120.0, right);
  a = std::max<double>(a, left);
  return {static_cast<float>(a), static_cast<float>(b)};
}

std::optional<std::filesystem::path> move_start_folder(
    const std::optional<std::string>& local_app_data,
    const std::function<bool(const std::filesystem::path&)>& drive_is_fine) {
  if (!local_app_data) return std::nullopt;
  std::filesystem::path folder = u8path(*local_app_data) / "Programs";
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
  if (!drive_is_fine(folder)) return std::nullopt;
  return folder;
}

}  // namespace orv

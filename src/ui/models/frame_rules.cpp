#include "ui/models/frame_rules.h"

#include <fmt/format.h>

#include "core/display_text.h"
#include "game/launch.h"

namespace orv::ui {

std::optional<StatusNote> crash_upload_note(const Result<std::uint32_t>& outcome, bool note_shown) {
  if (!outcome.ok() || note_shown) return std::nullopt;
  const std::uint32_t n = outcome.value();
  if (n == 0) return std::nullopt;
  return StatusNote{fmt::format("Sent {} crash report{}. Thank you!", n, n == 1 ? "" : "s"), note_colour::success};
}

namespace {

// A note shown by the launch or the game's run: green and opening with `first`, alone or
// followed by the launch's other notes.
bool opens_with(const std::optional<StatusNote>& shown, std::string_view first) {
  if (!shown || shown->colour != note_colour::success || !shown->text.starts_with(first)) return false;
  const std::string_view rest = std::string_view(shown->text).substr(first.size());
  return rest.empty() || rest.starts_with(" \u00b7 ");
}

}  // namespace

std::optional<StatusNote> game_started_note(const std::optional<StatusNote>& shown) {
  if (!opens_with(shown, STARTING_NOTE)) return std::nullopt;
  return StatusNote{GAME_RUNNING_NOTE + shown->text.substr(std::string_view(STARTING_NOTE).size()),
                    note_colour::success};
}

std::optional<StatusNote> game_ended_note(const std::optional<StatusNote>& shown) {
  const bool refused = shown == StatusNote{ALREADY_RUNNING_NOTE, note_colour::caveat};
  if (!refused && !opens_with(shown, STARTING_NOTE) && !opens_with(shown, GAME_RUNNING_NOTE)) return std::nullopt;
  return StatusNote{GAME_CLOSED_NOTE, note_colour::neutral};
}

InstallState merge_job_state(const InstallState& job, const InstallState& window) {
  // What is installed is the job's; every one of the choices is the window's: the player may
  // have changed any of them while the job ran, and the job only carried the copy it was given.
  InstallState merged = job;
  merged.choices() = window.choices();
  return merged;
}

bool merged_state_needs_write(const InstallState& job, const InstallState& window) {
  return job.seeds_off != window.seeds_off;
}

bool catch_up_release(InstallState& state, const std::optional<std::string>& manifest_version,
                      const std::optional<std::pair<std::uint64_t, std::uint64_t>>& pending) {
  if (!manifest_version || !pending || pending->first != 0) return false;
  if (!state.components.count("core")) return false;
  if (state.release == *manifest_version) return false;
  state.release = *manifest_version;
  return true;
}

StatusNote check_outcome_note(const std::optional<std::string>& check_error,
                              const std::optional<std::string>& manifest_version,
                              const std::optional<std::pair<std::uint64_t, std::uint64_t>>& pending,
                              bool core_installed) {
  if (check_error) return {fmt::format("Couldn't check for updates: {}", *check_error), note_colour::error};
  if (manifest_version && pending) {
    if (pending->first == 0 && core_installed)
      return {fmt::format("Up to date  \u00b7  Orvandel {}, launcher 0.5.10", *manifest_version), note_colour::success};
    return {fmt::format("Update available: Orvandel {}  \u00b7  {}", *manifest_version, format_size(pending->second)),
            note_colour::caveat};
  }
  return {"Couldn't check for updates", note_colour::error};
}

StatusNote relaunch_failed_note(const std::string& error, const std::string& exe) {
  return {fmt::format("The launcher was updated but couldn't restart ({}). Start {} again.", error, exe),
          note_colour::error};
}

}  // namespace orv::ui

#pragma once
// The frame's decisions about what background work hands back, as plain functions.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "base/result.h"
#include "core/install_state.h"
#include "core/status_note.h"

namespace orv::ui {

// A crash-report pass that sent one or more reports, while no note is shown, is thanked
// for; a count of 0 or a failure says nothing.
std::optional<StatusNote> crash_upload_note(const Result<std::uint32_t>& outcome, bool note_shown);

// A job's copy of the install state with the choices the player may have changed while it
// ran taken from the window's copy.
InstallState merge_job_state(const InstallState& job, const InstallState& window);
// The merged state is written only when the job's seed switches differ from the window's.
bool merged_state_needs_write(const InstallState& job, const InstallState& window);

// With nothing pending and "core" installed, a release record behind the manifest's
// version is brought up to it; returns whether `state` changed.
bool catch_up_release(InstallState& state, const std::optional<std::string>& manifest_version,
                      const std::optional<std::pair<std::uint64_t, std::uint64_t>>& pending);

// The status note of a check the player asked for.
StatusNote check_outcome_note(const std::optional<std::string>& check_error,
                              const std::optional<std::string>& manifest_version,
                              const std::optional<std::pair<std::uint64_t, std::uint64_t>>& pending,
                              bool core_installed);

// The launch's note once its game has started: while the note shown is still the launch's,
// its first part, "Starting Nightreign via me3", gives way to "Nightreign is running" (the
// notes after it stay). None: the note shown stays as it is.
std::optional<StatusNote> game_started_note(const std::optional<StatusNote>& shown);
// Once the game has ended: while the note shown is still the launch's, the running game's or
// PLAY's refusal beside it, "Nightreign has closed" in grey. None: the note shown stays as it is.
std::optional<StatusNote> game_ended_note(const std::optional<StatusNote>& shown);
inline constexpr const char* GAME_RUNNING_NOTE = "Nightreign is running";
inline constexpr const char* GAME_CLOSED_NOTE = "Nightreign has closed";

// The note when the updated launcher could not be started.
StatusNote relaunch_failed_note(const std::string& error, const std::string& exe);

}  // namespace orv::ui

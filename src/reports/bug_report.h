#pragma once
// What a bug report can hold (gathered when the player opens the dialog or runs a report
// mode) and the archive written from it with its info.json summary.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/install_state.h"
#include "reports/discovery.h"
#include "reports/scrubber.h"
#include "reports/timings.h"

namespace orv {

// The newest crash folder of the mod.
struct CrashInfo {
  fs::path folder;
  std::string kind = "exception";     // report.json's "kind"; "hang" is a freeze
  std::optional<FileTime> time;       // report.json's modification time
  bool in_session = false;            // written during the last game session
  std::optional<FoundFile> minidump;  // the memory snapshot chosen for it
  fs::path root = {};                 // the trusted folder it was found under (place_of)
  Place place() const { return place_of(root, folder); }
  bool operator==(const CrashInfo&) const = default;
};

struct ReportContents {
  std::vector<LogFile> logs;  // collect_mod_logs' rows, then the report's extra logs
  std::optional<CrashInfo> crash;
  std::optional<FoundFile> windows_dump;
  std::optional<FoundFile> save;
  std::optional<FileTime> session_start;  // the last two game starts of the events log
  std::optional<FileTime> previous_session_start;
  bool operator==(const ReportContents&) const = default;
};

// What the player chose. An item the contents lack is left out whatever its switch says.
struct ReportOptions {
  std::string note;
  bool include_crash = false;
  bool include_minidump = false;
  bool include_windows_dump = false;
  bool include_save = false;
  bool operator==(const ReportOptions&) const = default;
};

inline constexpr std::uint64_t REPORT_LOG_TAIL = 4'194'304;
inline constexpr std::uint64_t MINIDUMP_FULL_LIMIT = 48'000'000;

// Never fails: whatever cannot be found or read is absent.
ReportContents gather_report(const fs::path& install_dir, const InstallState& state);
ReportContents gather_report(const fs::path& install_dir, const InstallState& state, FileTime now);

// Whether a file written at `t` belongs to the last game session.
bool within_session_window(FileTime t, std::optional<FileTime> session_start,
                           std::optional<FileTime> previous_session_start, FileTime now);

// The game starts (milliseconds since 1970) found in the events log text, in text order.
std::vector<std::uint64_t> game_starts_in(std::string_view events_log_text);

// Writes every entry and info.json, and finishes the archive.
MaybeError write_bug_report_zip(ZipWriter& zip, const ReportContents& contents, const ReportOptions& options,
                                const Scrubber& scrubber, const InstallState& state, const ReportTimings& timings = {});
// A text entry as read from a file (scrubbed_log_entry), under its scrubbed name.
MaybeError zip_add_scrubbed_text(ZipWriter& zip, const Scrubber& scrubber, const std::string& name,
                                 const TailBytes& text);

// The note as info.json keeps it: whitespace runs made one space, trimmed, scrubbed, and
// then cut to 500 characters.
std::string prepare_note(std::string_view note, const Scrubber& scrubber);

}  // namespace orv

#pragma once
// A bug report leaves as a POST to the mod's server or as a ZIP saved on the Desktop; the
// window runs either on a thread of its own and takes the outcome from a shared slot.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "base/result.h"
#include "core/install_state.h"
#include "core/shared.h"
#include "platform/owned_tree.h"
#include "reports/bug_report.h"
#include "reports/timings.h"

namespace orv {

// The server took the report: its code for it (possibly empty) and the archive's size.
struct ReportSent {
  std::string reference;
  std::uint64_t size = 0;
  bool operator==(const ReportSent&) const = default;
};
struct ReportSaved {
  fs::path path;
  bool operator==(const ReportSaved&) const = default;
};
struct ReportFailed {
  std::string error;  // a whole sentence for the player
  bool operator==(const ReportFailed&) const = default;
};
using BugReportOutcome = std::variant<ReportSent, ReportSaved, ReportFailed>;

// Filled by the bug-report thread; empty means no result yet.
using BugReportSlot = Shared<std::optional<BugReportOutcome>>;

// Sent { reference: "…", size: N }
std::string debug_sent(const ReportSent& sent);

// Writes the archive to `name` in `folder` through `name` + `suffix`, renamed into place;
// on any failure neither is left behind.
MaybeError write_report_zip_file(const platform::OwnedTree& folder, const fs::path& name, std::string_view suffix,
                                 const ReportContents& contents, const ReportOptions& options, const Scrubber& scrubber,
                                 const InstallState& state, const ReportTimings& timings = {});
// Writes the archive where the player points (core/player_file.h).
MaybeError save_report_zip(const fs::path& path, const fs::path& install_dir, const ReportContents& contents,
                           const ReportOptions& options, const InstallState& state, const ReportTimings& timings = {});
// Writes the archive in the temporary folder, under a name of this process's, and sends it.
Result<ReportSent> send_bug_report(const fs::path& install_dir, const std::string& manifest_url,
                                   const ReportContents& contents, const ReportOptions& options,
                                   const InstallState& state, const ReportTimings& timings = {});

// The reply's "id" when it is up to 40 ASCII letters, digits and '-'; else "".
std::string report_id_from_reply(std::string_view body);
std::string report_http_error_text(int status, std::string_view body);

// The Desktop (the known folder, else %USERPROFILE%\Desktop, else a relative Desktop).
fs::path report_desktop_dir();
// "orvandel-bug-report-YYYYMMDD-HHMMSS.zip" for a file time.
std::string saved_report_name(FileTime now);

// What the background thread works on: its own copies, the slot and the repaint request.
struct BugReportJob {
  fs::path install_dir;
  std::string manifest_url;
  ReportContents contents;
  ReportOptions options;
  InstallState state;
  BugReportSlot slot;
  std::function<void()> request_repaint;
  bool send = false;  // false: save to the Desktop
  ReportTimings timings;
};
// Sends or saves, puts the outcome in the slot (dropping an unread one) and asks for a repaint.
void bug_report_thread(BugReportJob job);
// Runs bug_report_thread on a detached thread.
void start_bug_report_thread(BugReportJob job);

}  // namespace orv

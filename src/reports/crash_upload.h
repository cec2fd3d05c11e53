#pragma once
// Uploading the mod's crash reports, one archive per report, each marked with ".sent" so
// that it goes only once. Crash reports go as the mod wrote them (not scrubbed).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/shared.h"
#include "platform/http.h"
#include "reports/discovery.h"
#include "reports/timings.h"

namespace orv {

inline constexpr std::uint64_t CRASH_ZIP_SNAPSHOT_LIMIT = 4'194'304;

// A count of reports sent, or the error that ended the pass; empty until a pass ends.
using CrashUploadSlot = Shared<std::optional<Result<std::uint32_t>>>;

// The install's crash-reports folder, then the launcher data folder's (when known), each below
// the folder it lies in.
std::vector<Place> crash_report_places(const std::filesystem::path& install_dir);
std::vector<std::filesystem::path> crash_report_dirs(const std::filesystem::path& install_dir);
std::filesystem::path install_crash_reports_dir(const std::filesystem::path& install_dir);
// The pending reports of both folders, sorted by the report folder's name.
std::vector<std::filesystem::path> list_crash_reports(const std::filesystem::path& install_dir);
// report.json, unhandled.txt and (asked for, and a minidump) minidump.dmp, in memory.
Result<std::string> crash_report_zip(const Place& report_dir, bool include_snapshot);
// ", " and the "error" string of a JSON object body; else "".
std::string server_error_text(std::string_view body);
// An answer's body as text for server_error_text: empty when unreadable or not UTF-8.
std::string answer_body_text(platform::HttpResponse& answer);
// Uploads every pending report; blocks.
Result<std::uint32_t> upload_crash_reports(const std::filesystem::path& install_dir, const std::string& manifest_url,
                                           bool include_snapshot, const ReportTimings& timings = {});
// Runs one upload pass on a detached thread; its result goes into the slot, then a repaint.
void start_crash_upload_thread(std::filesystem::path install_dir, std::string manifest_url, bool include_snapshot,
                               CrashUploadSlot slot, std::function<void()> request_repaint);

}  // namespace orv

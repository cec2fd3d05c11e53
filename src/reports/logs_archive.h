#pragma once
// The small, scrubbed logs archive sent after play (and by --logs-zip / --send-logs):
// built in memory under a size budget by cutting every log to a shorter tail.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/install_state.h"
#include "reports/timings.h"

namespace orv {

inline constexpr std::uint64_t LOGS_ZIP_BUDGET = 2'000'000;
inline constexpr std::uint64_t LOGS_FIRST_TAIL = 4'194'304;
inline constexpr std::uint64_t LOGS_LAST_TAIL = 131'072;

struct LogsArchive {
  std::string bytes;
  std::vector<std::string> names;  // the logs that went in, in entry order
};

Result<LogsArchive> build_logs_zip(const std::filesystem::path& install_dir, const InstallState& state);
// The size of the archive the server accepted.
Result<std::uint64_t> send_logs(const std::filesystem::path& install_dir, const std::string& manifest_url,
                                const InstallState& state, const ReportTimings& timings = {});

}  // namespace orv

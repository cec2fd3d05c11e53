#include "reports/logs_archive.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "build_config.h"
#include "core/http_client.h"
#include "core/own_names.h"
#include "reports/crash_upload.h"
#include "reports/discovery.h"
#include "reports/scrubbed_entry.h"
#include "reports/scrubber.h"
#include "reports/zip_writer.h"

namespace orv {

Result<LogsArchive> build_logs_zip(const std::filesystem::path& install_dir, const InstallState& state) {
  const std::vector<LogFile> logs = collect_mod_logs(Place(install_dir, own::NATIVES_FOLDER), me3_logs_dir(), state);
  const Scrubber scrubber = build_scrubber(install_dir);
  for (std::uint64_t tail = LOGS_FIRST_TAIL;; tail /= 2) {
    ZipWriter zip = ZipWriter::in_memory();
    std::vector<std::string> cut, included;
    for (const LogFile& log : logs) {
      auto bytes = read_tail_bytes(log.place(), tail);
      if (!bytes) continue;  // vanished, locked or unreadable: left out
      // Entry names are scrubbed as every text of the archive is (the names in info.json with it).
      const std::string name = scrub(scrubber, log.name);
      if (bytes->cut) cut.push_back(log.name);
      if (auto e = zip.add(name, scrubbed_log_entry(scrubber, *bytes))) return err(*e);
      included.push_back(name);
    }
    if (included.empty()) return err("there are no logs to send yet");
    nlohmann::json info = nlohmann::json::object();
    info["cut_short"] = cut;
    info["cut_to_last_bytes"] = tail;
    info["launcher"] = ORVANDEL_VERSION;
    info["orvandel"] = state.release ? nlohmann::json(valid_utf8(*state.release)) : nlohmann::json(nullptr);
    info["schema"] = 1;
    scrub_json_texts(scrubber, info);
    if (auto e = zip.add("info.json", info.dump())) return err(*e);
    if (auto e = zip.finish()) return err(*e);
    if (zip.bytes().size() <= LOGS_ZIP_BUDGET) return LogsArchive{zip.take_bytes(), std::move(included)};
    if (tail <= LOGS_LAST_TAIL) return err("the logs are too large to send");
  }
}

Result<std::uint64_t> send_logs(const std::filesystem::path& install_dir, const std::string& manifest_url,
                                const InstallState& state, const ReportTimings& timings) {
  auto archive = build_logs_zip(install_dir, state);
  if (!archive) return err(archive.error());
  platform::HttpSettings settings = client_settings(RequestKind::LogsUpload);
  settings.global_timeout = timings.upload_timeout;
  platform::HttpClient client(std::move(settings));
  const std::uint64_t size = archive->bytes.size();
  auto answer = client.post(resolve_url(manifest_url, "logs"), std::move(archive->bytes), upload_headers());
  if (!answer) return err(answer.error());
  const int status = answer->status();
  if (status >= 200 && status <= 299) return size;
  return err(
      fmt::format("the server refused the logs (HTTP {}{})", status, server_error_text(answer_body_text(*answer))));
}

}  // namespace orv

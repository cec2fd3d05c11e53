#include "reports/report_send.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/utf8.h"
#include "core/debug_form.h"
#include "core/display_text.h"
#include "core/http_client.h"
#include "core/own_names.h"
#include "core/player_file.h"
#include "platform/env.h"
#include "platform/fs_ops.h"
#include "platform/known_folders.h"
#include "platform/self.h"
#include "platform/thread.h"
#include "reports/crash_upload.h"
#include "reports/scrubber.h"
#include "reports/zip_writer.h"

namespace orv {

namespace {

constexpr const char* kUnreachable =
    "The report couldn't be sent: the server can't be reached, or can't take it yet. Save the zip to your Desktop and "
    "send it to Brannoc another way.";

// Removes the file when it goes out of scope, whatever happened.
struct RemoveAtEnd {
  const platform::OwnedTree& folder;
  fs::path name;
  ~RemoveAtEnd() { (void)folder.remove(name); }
};

// The archive's size and bytes, read back through the tree that wrote it.
struct WrittenArchive {
  std::uint64_t size = 0;
  std::string bytes;
};
Result<WrittenArchive, FileError> read_archive(const platform::OwnedTree& folder, const fs::path& name,
                                               std::uint64_t most) {
  Result<platform::TreeFile, FileError> file = folder.open_read(name);
  if (!file) return file.error();
  Result<std::uint64_t, FileError> size = file->size();
  if (!size) return size.error();
  WrittenArchive archive{*size, {}};
  if (*size > most) return archive;  // too large to send: not read
  archive.bytes.resize(static_cast<std::size_t>(*size));
  std::size_t done = 0;
  while (done < archive.bytes.size()) {
    Result<std::size_t, FileError> n = file->read(archive.bytes.data() + done, archive.bytes.size() - done);
    if (!n) return n.error();
    if (*n == 0) break;
    done += *n;
  }
  archive.bytes.resize(done);
  return archive;
}

}  // namespace

std::string debug_sent(const ReportSent& sent) {
  return debug_record("Sent", {{"reference", debug(sent.reference)}, {"size", debug(sent.size)}});
}

MaybeError write_report_zip_file(const platform::OwnedTree& folder, const fs::path& name, std::string_view suffix,
                                 const ReportContents& contents, const ReportOptions& options, const Scrubber& scrubber,
                                 const InstallState& state, const ReportTimings& timings) {
  // The writer puts the archive in place when it is finished; one left unfinished by a
  // failure is removed with the writer.
  auto zip = ZipWriter::create_file(folder, name, suffix);
  if (!zip) return zip.error();
  return write_bug_report_zip(*zip, contents, options, scrubber, state, timings);
}

MaybeError save_report_zip(const fs::path& path, const fs::path& install_dir, const ReportContents& contents,
                           const ReportOptions& options, const InstallState& state, const ReportTimings& timings) {
  Result<PlayerFile, FileError> target = open_player_file(path);
  if (!target) return target.error().text();
  return write_report_zip_file(target->folder, target->name, PLAYER_FILE_SUFFIX, contents, options,
                               build_scrubber(install_dir), state, timings);
}

Result<ReportSent> send_bug_report(const fs::path& install_dir, const std::string& manifest_url,
                                   const ReportContents& contents, const ReportOptions& options,
                                   const InstallState& state, const ReportTimings& timings) {
  Result<fs::path> tmp_dir = platform::temp_folder();
  if (!tmp_dir) return err(tmp_dir.error());
  const fs::path name = u8path(fmt::format(own::SENT_REPORT_PATTERN, platform::current_pid()));
  constexpr std::string_view suffix = own::TEMPORARY_SUFFIX;
  // A temporary folder that is missing is told with the name of the file to be made in it.
  // The archive holds the save and the memory dumps: readable by the player alone.
  Result<platform::OwnedTree, FileError> folder = platform::OwnedTree::open_private(*tmp_dir);
  if (!folder) return err(FileError{*tmp_dir / (path_text(name) + std::string(suffix)), folder.error().reason}.text());
  RemoveAtEnd cleanup{*folder, name};
  if (auto e =
          write_report_zip_file(*folder, name, suffix, contents, options, build_scrubber(install_dir), state, timings))
    return err(*e);
  Result<WrittenArchive, FileError> archive = read_archive(*folder, name, timings.report_send_limit);
  if (!archive) return err(archive.error().reason);
  const std::uint64_t size = archive->size;
  if (size > timings.report_send_limit)
    return err(
        fmt::format("This report is {}, and at most {} can be sent. Save the zip to your Desktop and send it to "
                    "Brannoc another way.",
                    format_size(size), format_size(timings.report_send_limit)));
  platform::HttpSettings settings = client_settings(RequestKind::BugReport);
  settings.global_timeout = timings.report_timeout;
  platform::HttpClient client(std::move(settings));
  auto answer = client.post(resolve_url(manifest_url, "report"), std::move(archive->bytes), upload_headers());
  if (!answer) return err(kUnreachable);
  const std::string body = answer_body_text(*answer);
  const int status = answer->status();
  if (status >= 200 && status <= 299) return ReportSent{report_id_from_reply(body), size};
  return err(report_http_error_text(status, body));
}

std::string report_id_from_reply(std::string_view body) {
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return {};
  auto it = doc.find("id");
  if (it == doc.end() || !it->is_string()) return {};
  std::string id = it->get<std::string>();
  if (id.size() > 40) return {};
  for (char c : id) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return {};
  }
  return id;
}

std::string report_http_error_text(int status, std::string_view body) {
  if (status == 404 || status == 405)
    return "The server can't take bug reports yet. Save the zip to your Desktop and send it to Brannoc another way.";
  return fmt::format(
      "The server refused this report (HTTP {}{}). Save the zip to your Desktop and send it to Brannoc another way.",
      status, server_error_text(body));
}

fs::path report_desktop_dir() {
  if (auto desktop = platform::desktop_folder()) return *desktop;
  if (auto profile = platform::get_env("USERPROFILE")) return u8path(*profile) / "Desktop";
  return fs::path("Desktop");
}

std::string saved_report_name(FileTime now) { return "orvandel-bug-report-" + file_time_stamp(now) + ".zip"; }

void bug_report_thread(BugReportJob job) {
  BugReportOutcome outcome = ReportFailed{};
  if (job.send) {
    auto sent = send_bug_report(job.install_dir, job.manifest_url, job.contents, job.options, job.state, job.timings);
    if (sent) outcome = std::move(sent.value());
    else outcome = ReportFailed{sent.error()};
  } else {
    const fs::path path = report_desktop_dir() / saved_report_name(platform::system_time_now());
    if (auto e = save_report_zip(path, job.install_dir, job.contents, job.options, job.state, job.timings))
      outcome = ReportFailed{*e};
    else outcome = ReportSaved{path};
  }
  job.slot.set(std::move(outcome));
  if (job.request_repaint) job.request_repaint();
}

void start_bug_report_thread(BugReportJob job) {
  platform::start_thread([job = std::move(job)]() mutable { bug_report_thread(std::move(job)); }).detach();
}

}  // namespace orv

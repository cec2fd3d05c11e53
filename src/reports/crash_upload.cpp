#include "reports/crash_upload.h"

#include <algorithm>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/config.h"
#include "core/http_client.h"
#include "core/own_names.h"
#include "platform/owned_tree.h"
#include "platform/thread.h"
#include "reports/discovery.h"
#include "reports/zip_writer.h"

namespace orv {

namespace fs = std::filesystem;

namespace {

// The most of a marker that is read: "rejected" and the server's words.
constexpr std::uint64_t MARKER_BOUND = 64 * platform::KIB;

// A marker is pending when it cannot be read or reads exactly "rejected".
bool marker_pending(const Place& report_dir) {
  auto marker = read_crash_file(report_dir / own::CRASH_SENT_MARKER, MARKER_BOUND);
  return !marker || *marker == "rejected";
}

// The marker is written through a tree on the folder the report was found under (the install
// or the data folder), walked from there: created new and renamed into place, so whatever
// holds its name is replaced, never written through, and a link on the way (the natives or
// logs folder, the reports folder, the report's own folder) is refused. Failing to write it
// only means the report is sent once more.
void write_marker(const Place& report_dir, std::string_view content) {
  Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(report_dir.root);
  if (tree) (void)tree->write_file(report_dir.relative / own::CRASH_SENT_MARKER, content);
}

// The reports waiting to be sent, each below the folder it was found under, ordered by the
// report folder's own name, bytes compared; a stable sort keeps the install's folder first
// among equal names. A report folder, or its report.json, that is a link is no report.
std::vector<Place> pending_reports(const fs::path& install_dir) {
  std::vector<Place> found;
  for (const Place& dir : crash_report_places(install_dir)) {
    for (const platform::FolderEntry& e : list_place(dir)) {
      if (e.kind != platform::EntryKind::Folder) continue;
      const Place report = dir / e.name;
      if (!is_regular_file_there(report / "report.json")) continue;
      if (marker_pending(report)) found.push_back(report);
    }
  }
  auto key = [](const Place& p) { return path_text(p.relative.filename()); };
  std::stable_sort(found.begin(), found.end(), [&](const Place& a, const Place& b) { return key(a) < key(b); });
  return found;
}

}  // namespace

std::string answer_body_text(platform::HttpResponse& answer) {
  auto body = answer.read_all(1 << 20);
  if (!body || !is_valid_utf8(*body)) return {};
  return *body;
}

std::vector<Place> crash_report_places(const fs::path& install_dir) {
  std::vector<Place> dirs{
      Place(install_dir, fs::path(own::NATIVES_FOLDER) / own::MOD_LOGS_FOLDER / own::CRASH_REPORTS_FOLDER)};
  if (auto data = launcher_data_dir()) dirs.push_back(Place(*data, own::CRASH_REPORTS_FOLDER));
  return dirs;
}

std::vector<fs::path> crash_report_dirs(const fs::path& install_dir) {
  std::vector<fs::path> dirs;
  for (const Place& p : crash_report_places(install_dir)) dirs.push_back(p.path());
  return dirs;
}

fs::path install_crash_reports_dir(const fs::path& install_dir) {
  return install_dir / own::NATIVES_FOLDER / own::MOD_LOGS_FOLDER / own::CRASH_REPORTS_FOLDER;
}

std::vector<fs::path> list_crash_reports(const fs::path& install_dir) {
  std::vector<fs::path> found;
  for (const Place& p : pending_reports(install_dir)) found.push_back(p.path());
  return found;
}

Result<std::string> crash_report_zip(const Place& report_dir, bool include_snapshot) {
  ZipWriter zip = ZipWriter::in_memory();
  for (const char* name : {"report.json", "unhandled.txt"}) {
    if (auto bytes = read_crash_file(report_dir / name)) {
      if (auto e = zip.add(name, *bytes)) return err(*e);
    }
  }
  if (include_snapshot) {
    auto bytes = read_crash_file(report_dir / "minidump.dmp");
    if (bytes && bytes->starts_with("MDMP")) {
      if (auto e = zip.add("minidump.dmp", *bytes)) return err(*e);
    }
  }
  if (auto e = zip.finish()) return err(*e);
  return zip.take_bytes();
}

std::string server_error_text(std::string_view body) {
  nlohmann::json doc = nlohmann::json::parse(body, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return {};
  auto it = doc.find("error");
  if (it == doc.end() || !it->is_string()) return {};
  return ", " + it->get<std::string>();
}

Result<std::uint32_t> upload_crash_reports(const fs::path& install_dir, const std::string& manifest_url,
                                           bool include_snapshot, const ReportTimings& timings) {
  const std::string target = resolve_url(manifest_url, "crash");
  platform::HttpSettings settings = client_settings(RequestKind::CrashUpload);
  settings.global_timeout = timings.upload_timeout;
  platform::HttpClient client(std::move(settings));
  std::uint32_t sent = 0;
  for (const Place& report : pending_reports(install_dir)) {
    auto archive = crash_report_zip(report, include_snapshot);
    if (!archive) return err(archive.error());
    if (archive->size() > CRASH_ZIP_SNAPSHOT_LIMIT) {
      archive = crash_report_zip(report, false);
      if (!archive) return err(archive.error());
    }
    auto answer = client.post(target, *archive, upload_headers());
    if (!answer) return err(answer.error());
    int status = answer->status();
    if (status == 400 || status == 413) {
      auto smaller = crash_report_zip(report, false);
      if (!smaller) return err(smaller.error());
      if (smaller->size() < archive->size()) {
        answer = client.post(target, std::move(*smaller), upload_headers());
        if (!answer) return err(answer.error());
        status = answer->status();
      }
    }
    if (status >= 200 && status <= 299) {
      write_marker(report, "");
      ++sent;
    } else if (status == 400 || status == 413) {
      write_marker(report, fmt::format("rejected: HTTP {}{}", status, server_error_text(answer_body_text(*answer))));
    } else {
      return err(fmt::format("crash upload: HTTP {}", status));
    }
  }
  return sent;
}

void start_crash_upload_thread(fs::path install_dir, std::string manifest_url, bool include_snapshot,
                               CrashUploadSlot slot, std::function<void()> request_repaint) {
  platform::start_thread([install = std::move(install_dir), url = std::move(manifest_url), include_snapshot, slot,
                          repaint = std::move(request_repaint)] {
    Result<std::uint32_t> result = upload_crash_reports(install, url, include_snapshot);
    slot.set(std::move(result));
    if (repaint) repaint();
  }).detach();
}

}  // namespace orv

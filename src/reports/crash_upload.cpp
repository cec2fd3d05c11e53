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

// A marker is pending when it cannot be read or reads exactly "rejected".
bool marker_pending(const fs::path& report_dir) {
  auto marker = read_crash_file(report_dir / own::CRASH_SENT_MARKER);
  return !marker || *marker == "rejected";
}

// The marker is written through a tree on the folder the report was found under (the install
// or the data folder), walked from there: created new and renamed into place, so whatever
// holds its name is replaced, never written through, and a link on the way (the natives or
// logs folder, the reports folder, the report's own folder) is refused. Failing to write it
// only means the report is sent once more.
void write_marker(const fs::path& install_dir, const fs::path& report_dir, std::string_view content) {
  std::vector<fs::path> roots{install_dir};
  if (auto data = launcher_data_dir()) roots.push_back(*data);
  for (const fs::path& root : roots) {
    // The report's folder was named by joining onto its root, so the root is a prefix of it.
    const fs::path relative = report_dir.lexically_relative(root);
    if (relative.empty() || !platform::is_tree_relative(relative)) continue;
    Result<platform::OwnedTree, FileError> tree = platform::OwnedTree::open(root);
    if (tree) (void)tree->write_file(relative / own::CRASH_SENT_MARKER, content);
    return;
  }
}

}  // namespace

std::string answer_body_text(platform::HttpResponse& answer) {
  auto body = answer.read_all(1 << 20);
  if (!body || !is_valid_utf8(*body)) return {};
  return *body;
}

std::vector<fs::path> crash_report_dirs(const fs::path& install_dir) {
  std::vector<fs::path> dirs{install_crash_reports_dir(install_dir)};
  if (auto data = launcher_data_dir()) dirs.push_back(*data / own::CRASH_REPORTS_FOLDER);
  return dirs;
}

fs::path install_crash_reports_dir(const fs::path& install_dir) {
  return install_dir / own::NATIVES_FOLDER / own::MOD_LOGS_FOLDER / own::CRASH_REPORTS_FOLDER;
}

std::vector<fs::path> list_crash_reports(const fs::path& install_dir) {
  std::vector<fs::path> found;
  for (const fs::path& dir : crash_report_dirs(install_dir)) {
    std::error_code ec;
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
      // A report.json that is (or links to) a FIFO, a device or a folder is no report.
      if (!is_regular_file_target(it->path() / "report.json")) continue;
      if (marker_pending(it->path())) found.push_back(it->path());
    }
  }
  // By the report folder's own name, bytes compared; a stable sort keeps the install's
  // folder first among equal names.
  auto key = [](const fs::path& p) { return p.has_filename() ? path_text(p.filename()) : std::string(); };
  std::stable_sort(found.begin(), found.end(), [&](const fs::path& a, const fs::path& b) {
    const bool an = a.has_filename(), bn = b.has_filename();
    if (an != bn) return !an;
    return key(a) < key(b);
  });
  return found;
}

Result<std::string> crash_report_zip(const fs::path& report_dir, bool include_snapshot) {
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
  for (const fs::path& report : list_crash_reports(install_dir)) {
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
      write_marker(install_dir, report, "");
      ++sent;
    } else if (status == 400 || status == 413) {
      write_marker(install_dir, report,
                   fmt::format("rejected: HTTP {}{}", status, server_error_text(answer_body_text(*answer))));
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

#include "ui/models/bug_report_model.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/text.h"
#include "ui/models/consent_model.h"

namespace orv::ui {

BugReportView bug_report_view(const BugReportDraft& d) {
  BugReportView v;
  const ReportContents& c = d.contents;
  std::uint64_t total = 0;
  for (const LogFile& l : c.logs) {
    total += l.size;
    v.logs.push_back(BugReportLogRow{l.name, format_size(l.size), path_text_lossy(l.path)});
  }
  v.logs_header = fmt::format("Logs, always included: {} files, {}", c.logs.size(), format_size(total));
  v.removed_note = fmt::format(
      "Removed from logs and crash reports: {}. Only the latest part of a very long log goes.", REMOVED_DATA);
  if (c.crash) {
    v.crash_item = std::string(c.crash->kind == "hang" ? "Latest freeze report" : "Latest crash report") +
                   (c.crash->in_session ? "" : " (from an earlier game)");
    if (c.crash->minidump) v.snapshot_item = fmt::format("Memory snapshot ({})", format_size(c.crash->minidump->size));
  }
  if (c.windows_dump) v.dump_item = fmt::format("Windows' crash dump of the game ({})", format_size(c.windows_dump->size));
  v.snapshot_warning = d.options.include_minidump || d.options.include_windows_dump;
  if (c.save)
    v.save_item = fmt::format("My save file ({}, {})", path_text_lossy(c.save->path.filename()), format_size(c.save->size));
  v.save_warning = d.options.include_save;
  v.form_enabled = !d.busy.has_value();
  if (d.sent) {
    v.sent_line = fmt::format("Sent ({}). Thank you!", format_size(d.sent->size));
    if (!d.sent->reference.empty()) v.reference = d.sent->reference;
  }
  return v;
}

BugReportTaken take_bug_report_outcome(BugReportDraft& d, const BugReportOutcome& outcome) {
  BugReportTaken t;
  d.busy.reset();
  if (const auto* failed = std::get_if<ReportFailed>(&outcome)) {
    d.error = failed->error;
  } else if (const auto* saved = std::get_if<ReportSaved>(&outcome)) {
    if (saved->path.has_parent_path()) t.open_folder = saved->path.parent_path();
    t.saved_note = "Saved " + path_text(saved->path);
    t.close = true;
  } else if (const auto* sent = std::get_if<ReportSent>(&outcome)) {
    d.sent = *sent;
  }
  return t;
}

std::size_t note_room(std::string_view note) {
  std::size_t n = 0;
  for_each_code_point(note, [&](char32_t) { ++n; });
  return n >= NOTE_LIMIT ? 0 : NOTE_LIMIT - n;
}

}  // namespace orv::ui

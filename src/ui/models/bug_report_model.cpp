#include "ui/models/bug_report_model.h"

#include <fmt/format.h>

#include "base/unicode.h"
#include "base/utf8.h"
#include "core/display_text.h"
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
  v.removed_note = fmt::format("Removed from logs and crash reports: {}. Only the latest part of a very long log goes.",
                               REMOVED_DATA);
  if (c.crash) {
    v.crash_item = std::string(c.crash->kind == "hang" ? "Latest freeze report" : "Latest crash report") +
                   (c.crash->in_session ? "" : " (from an earlier game)");
    if (c.crash->minidump) v.snapshot_item = fmt::format("Memory snapshot ({})", format_size(c.crash->minidump->size));
  }
  if (c.windows_dump)
    v.dump_item = fmt::format("Windows' crash dump of the game ({})", format_size(c.windows_dump->size));
  v.snapshot_warning = d.options.include_minidump || d.options.include_windows_dump;
  if (c.save)
    v.save_item =
        fmt::format("My save file ({}, {})", path_text_lossy(c.save->path.filename()), format_size(c.save->size));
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
    t.saved_note = "Saved " + display_path(saved->path);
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

namespace {

bool continues_code_point(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Where a word too wide for a row is broken: after its last '\\' or '/' whose part fits, else
// after the last character that fits, at least one character in.
std::size_t word_cut(std::string_view note, std::size_t start, std::size_t end,
                     const std::function<bool(std::size_t, std::size_t)>& fits) {
  std::size_t best = 0, after_separator = 0;
  for (std::size_t i = start + 1; i < end; ++i) {
    if (continues_code_point(note[i])) continue;
    if (!fits(start, i)) break;
    best = i;
    if (note[i - 1] == '\\' || note[i - 1] == '/') after_separator = i;
  }
  if (after_separator > 0) return after_separator;
  if (best > 0) return best;
  std::size_t one = start + 1;
  while (one < end && continues_code_point(note[one])) ++one;
  return one;
}

}  // namespace

ShownNote wrap_note(std::string_view note, const std::function<float(std::string_view)>& width_of, float width) {
  std::string spaced(note);  // the note with the spaces its rows break at turned into line breaks
  std::vector<std::size_t> breaks;
  const auto fits = [&](std::size_t from, std::size_t to) { return width_of(note.substr(from, to - from)) <= width; };
  std::size_t a = 0;
  while (a <= note.size()) {
    const std::size_t b = std::min(note.find('\n', a), note.size());
    std::size_t start = a;
    while (!fits(start, b)) {
      // The last space whose row before it fits.
      std::size_t at = std::string_view::npos;
      for (std::size_t i = start + 1; i < b; ++i) {
        if (note[i] != ' ') continue;
        if (!fits(start, i)) break;
        at = i;
      }
      if (at != std::string_view::npos) {
        spaced[at] = '\n';
        start = at + 1;
        continue;
      }
      // The row's first word alone is too wide: it is broken inside.
      const std::size_t word_end = std::min(note.find(' ', start + 1), b);
      const std::size_t cut = word_cut(note, start, word_end, fits);
      if (cut >= word_end) break;  // a single character wider than the field keeps its row
      breaks.push_back(cut);
      start = cut;
    }
    a = b + 1;
  }
  ShownNote shown;
  shown.breaks = breaks;
  std::size_t from = 0;
  for (std::size_t at : breaks) {
    shown.text.append(spaced, from, at - from);
    shown.text += '\n';
    from = at;
  }
  shown.text.append(spaced, from, std::string::npos);
  return shown;
}

std::size_t shown_offset(const ShownNote& shown, std::size_t note_offset) {
  std::size_t n = note_offset;
  for (std::size_t at : shown.breaks)
    if (at <= note_offset) ++n;
  return n;
}

std::size_t note_offset(const ShownNote& shown, std::size_t shown_offset) {
  std::size_t before = 0;
  for (std::size_t k = 0; k < shown.breaks.size(); ++k)
    if (shown.breaks[k] + k < shown_offset) ++before;
  return shown_offset - before;
}

NoteEdit note_after_edit(std::string_view note, const ShownNote& before, std::string_view now, std::size_t cursor,
                         bool forward) {
  if (note.size() + before.breaks.size() != before.text.size()) return NoteEdit{std::string(now), cursor};
  const std::string_view was = before.text;
  const std::size_t most = std::min(was.size(), now.size());
  std::size_t head = 0;
  while (head < most && was[head] == now[head]) ++head;
  std::size_t tail = 0;
  while (tail < most - head && was[was.size() - 1 - tail] == now[now.size() - 1 - tail]) ++tail;
  std::size_t note_head = note_offset(before, head);
  std::size_t note_end = note_offset(before, was.size() - tail);
  const std::string_view typed = now.substr(head, now.size() - head - tail);
  if (typed.empty() && note_head == note_end && head < was.size() - tail) {
    // Only a line break of the field's own went: the key takes the character beside it.
    if (forward && note_end < note.size()) {
      note_end += 1;
      while (note_end < note.size() && continues_code_point(note[note_end])) ++note_end;
    } else if (!forward && note_head > 0) {
      note_head -= 1;
      while (note_head > 0 && continues_code_point(note[note_head])) --note_head;
    }
  }
  NoteEdit out;
  out.note = std::string(note.substr(0, note_head));
  out.note += typed;
  out.note += note.substr(note_end);
  if (cursor <= head) out.cursor = std::min(note_offset(before, cursor), note_head);
  else if (cursor >= now.size() - tail)
    out.cursor = out.note.size() - (note.size() - note_offset(before, cursor + was.size() - now.size()));
  else out.cursor = note_head + (cursor - head);
  return out;
}

}  // namespace orv::ui

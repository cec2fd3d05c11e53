#pragma once
// What the bug-report dialog shows for its draft: the logs that always go, the optional
// items with their warnings, the line of a running send or save, its error, and the
// thanks with the reference after a send.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/dialog_state.h"

namespace orv::ui {

inline constexpr std::size_t NOTE_LIMIT = 500;  // characters

struct BugReportLogRow {
  std::string name;
  std::string size;
  std::string path;
};

struct BugReportView {
  std::string logs_header;
  std::vector<BugReportLogRow> logs;
  std::string removed_note;
  std::optional<std::string> crash_item;
  std::optional<std::string> snapshot_item;
  std::optional<std::string> dump_item;
  bool snapshot_warning = false;
  std::optional<std::string> save_item;
  bool save_warning = false;
  bool form_enabled = true;  // greyed while a send or save runs
  // The thanks view, after a send.
  std::optional<std::string> sent_line;
  std::optional<std::string> reference;  // shown with its caption and "Copy" when not empty
};

BugReportView bug_report_view(const BugReportDraft& draft);

inline constexpr const char* SNAPSHOT_WARNING =
    "A memory snapshot can hold anything that was in the game's memory, including your Steam ID and folder paths. It "
    "can't be scrubbed.";
inline constexpr const char* SAVE_WARNING =
    "Your save holds your Steam ID and your character's progress. It isn't scrubbed. The launcher only reads it.";
inline constexpr const char* CODE_CAPTION = "Tell Brannoc this code, so your report can be found:";

// The dialog's outcome applied: the slot's content taken by the frame. Returns the status
// note to show when the report was saved (the dialog then closes: `close`).
struct BugReportTaken {
  bool close = false;
  std::optional<std::string> saved_note;
  std::optional<fs::path> open_folder;
};
BugReportTaken take_bug_report_outcome(BugReportDraft& draft, const BugReportOutcome& outcome);

// The note keeps at most NOTE_LIMIT characters: the part of `typed` that still fits.
std::size_t note_room(std::string_view note);

// The note as its field shows it, wrapped to `width` (as `width_of` measures a run of text):
// where a row breaks at a space, the space becomes a line break, so every character keeps its
// place; a word wider than the field is broken inside it, after its last '\\' or '/' that
// fits (a pasted path), else after the last character that fits, by a line break of the
// field's own that the note does not hold. Lines the player broke stay broken.
struct ShownNote {
  std::string text;
  std::vector<std::size_t> breaks;  // the field's own line breaks: each before note[i], ascending
};
ShownNote wrap_note(std::string_view note, const std::function<float(std::string_view)>& width_of, float width);
// A place between characters of the note in the shown text (after a break of the field's own
// that stands there), and back.
std::size_t shown_offset(const ShownNote& shown, std::size_t note_offset);
std::size_t note_offset(const ShownNote& shown, std::size_t shown_offset);
// The note after the player edited its shown text (`before` was `note` wrapped; `cursor` is in
// `now`): the edited stretch as it now stands, the rest from the note, so the breaks the
// wrapping made at spaces are spaces again and those inside words are gone. Removing a break
// of the field's own removes the character before it (after it for the Delete key,
// `forward`), as the key does in a text without breaks. Shown text that is not the note
// wrapped is taken as it stands.
struct NoteEdit {
  std::string note;
  std::size_t cursor = 0;  // in the note
};
NoteEdit note_after_edit(std::string_view note, const ShownNote& before, std::string_view now, std::size_t cursor,
                         bool forward = false);

enum class BugReportAnswer { Send, Save, Cancel, Close, Copy };

}  // namespace orv::ui

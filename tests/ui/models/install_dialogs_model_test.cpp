// What the consent, bug-report, install-location and uninstall dialogs show for their records.
#include <gtest/gtest.h>

#include "support/shown_path.h"
#include "ui/models/bug_report_model.h"
#include "ui/models/consent_model.h"
#include "ui/models/install_location_model.h"
#include "ui/models/uninstall_model.h"
#include "ui/theme/model_colours.h"

namespace orv::ui {
namespace {

using namespace model_colour;

TEST(ConsentModel, TheQuestionsInTurn) {
  InstallState s;
  EXPECT_TRUE(crash_consent_due(false, s));
  EXPECT_FALSE(crash_consent_due(true, s));         // never in demo mode
  EXPECT_FALSE(logs_consent_due(false, false, s));  // crash reports first
  s.crash_upload = false;
  EXPECT_FALSE(crash_consent_due(false, s));
  EXPECT_TRUE(logs_consent_due(false, false, s));
  EXPECT_FALSE(logs_consent_due(false, true, s));
  EXPECT_TRUE(logs_consent_due(true, true, s));  // the preview option shows it whatever the state
  s.logs_upload = true;
  EXPECT_FALSE(logs_consent_due(false, false, s));
  EXPECT_EQ(crash_consent_view().width, 420.f);
  const ConsentView logs = logs_consent_view();
  EXPECT_EQ(logs.width, 440.f);
  EXPECT_NE(logs.body.find("up to 2.0 MB each time."), std::string::npos);
  EXPECT_NE(logs.body.find("\n\nRemoved first: Steam IDs, your Windows user name"), std::string::npos);
}

TEST(BugReportModel, ItemsWarningsAndTheThanks) {
  BugReportDraft d;
  d.contents.logs = {{"/i/natives/a.log", "natives/a.log", 1500}, {"/i/me3.log", "me3.log", 500}};
  CrashInfo crash;
  crash.kind = "hang";
  crash.in_session = false;
  crash.minidump = FoundFile{"/c/minidump.dmp", 300'000};
  d.contents.crash = crash;
  d.contents.windows_dump = FoundFile{"/d/nightreign.exe.1.dmp", 9'000'000};
  d.contents.save = FoundFile{"/s/NR0000.orv", 2'000'000};
  BugReportView v = bug_report_view(d);
  EXPECT_EQ(v.logs_header, "Logs, always included: 2 files, 2 KB");
  EXPECT_EQ(v.crash_item, "Latest freeze report (from an earlier game)");
  EXPECT_EQ(v.snapshot_item, "Memory snapshot (300 KB)");
  EXPECT_EQ(v.dump_item, "Windows' crash dump of the game (9.0 MB)");
  EXPECT_EQ(v.save_item, "My save file (NR0000.orv, 2.0 MB)");
  EXPECT_FALSE(v.snapshot_warning);
  d.options.include_windows_dump = true;  // the Windows dump alone warns too
  EXPECT_TRUE(bug_report_view(d).snapshot_warning);
  d.contents.crash->kind = "exception";
  d.contents.crash->in_session = true;
  EXPECT_EQ(bug_report_view(d).crash_item, "Latest crash report");

  d.busy = "Sending\u2026 this can take a while.";
  EXPECT_FALSE(bug_report_view(d).form_enabled);
  // A failure clears the busy line and shows the error; a send switches to the thanks.
  BugReportTaken t = take_bug_report_outcome(d, ReportFailed{"The server can't take bug reports yet."});
  EXPECT_FALSE(t.close);
  EXPECT_FALSE(d.busy);
  EXPECT_EQ(d.error, "The server can't take bug reports yet.");
  take_bug_report_outcome(d, ReportSent{"", 34'000'000});
  v = bug_report_view(d);
  EXPECT_EQ(v.sent_line, "Sent (34.0 MB). Thank you!");
  EXPECT_FALSE(v.reference);  // no usable id: no code row
  t = take_bug_report_outcome(d, ReportSaved{"/home/p/Desktop/orvandel-bug-report-1.zip"});
  EXPECT_TRUE(t.close);
  EXPECT_EQ(t.saved_note, "Saved " + orv::test::shown_path("/home/p/Desktop/orvandel-bug-report-1.zip"));
  EXPECT_EQ(t.open_folder, fs::path("/home/p/Desktop"));

  EXPECT_EQ(note_room(std::string(499, 'x')), 1u);
  EXPECT_EQ(note_room(std::string(500, 'x')), 0u);
  std::string accented;
  for (int i = 0; i < 500; ++i) accented += "\u00e9";  // characters, not bytes
  EXPECT_EQ(note_room(accented), 0u);
}

// A monospaced measure: ten points a byte.
float ten_a_byte(std::string_view s) { return 10.f * float(s.size()); }

TEST(BugReportNote, WrapsAtSpacesInPlaceAndBreaksWordsWiderThanTheField) {
  struct Case {
    const char* name;
    const char* note;
    float width;
    const char* shown;
    std::vector<std::size_t> breaks;
  };
  const Case cases[] = {
      {"short", "short", 100.f, "short", {}},
      {"at a space", "one two three four", 100.f, "one two\nthree four", {}},  // "one two three" is 130 wide
      {"at every space", "one two three four", 60.f, "one\ntwo\nthree\nfour", {}},
      {"the player's break stays", "first line\nsecond one here", 100.f, "first line\nsecond one\nhere", {}},
      {"a word wider than the field", "a verylongwordindeed b c", 60.f, "a\nverylo\nngword\nindeed\nb c", {8, 14}},
      {"a word alone", "verylongwordindeed", 60.f, "verylo\nngword\nindeed", {6, 12}},
      // A pasted path breaks after its separators where they fit.
      {"a path", "C:\\Users\\player\\AppData\\Local", 100.f, "C:\\Users\\\nplayer\\\nAppData\\\nLocal", {9, 16, 24}},
      {"characters of two bytes", "\u00e9\u00e9\u00e9\u00e9", 40.f, "\u00e9\u00e9\n\u00e9\u00e9", {4}},
      {"empty", "", 60.f, "", {}},
      {"trailing spaces", "ab      ", 50.f, "ab   \n  ", {}},  // they wrap too: nothing scrolls sideways
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ShownNote shown = wrap_note(c.note, ten_a_byte, c.width);
    EXPECT_EQ(shown.text, c.shown);
    EXPECT_EQ(shown.breaks, c.breaks);
    EXPECT_EQ(shown.text.size(), std::string_view(c.note).size() + shown.breaks.size());
  }
}

TEST(BugReportNote, AnEditKeepsTheNotesSpaces) {
  const std::string note = "one two three four";
  const ShownNote before = wrap_note(note, ten_a_byte, 100.f);  // "one two\nthree four"
  struct Case {
    std::string now;
    const char* after;
  };
  const Case cases[] = {
      {"one two\nthree fourX", "one two three fourX"},          // typed at the end
      {"Xone two\nthree four", "Xone two three four"},          // at the start
      {"one two\nthee four", "one two thee four"},              // a character deleted after the break
      {"one tw\nthree four", "one tw three four"},              // and before it
      {"one two\n\nthree four", "one two \nthree four"},        // Enter after the break: the player's own break
      {"one two\nthree four", "one two three four"},            // nothing changed
      {"", ""},                                                 // everything deleted
      {"one two\nthr\u00e9e four", "one two thr\u00e9e four"},  // a character of two bytes
  };
  for (const Case& c : cases) EXPECT_EQ(note_after_edit(note, before, c.now, 0).note, c.after) << c.now;
  // Shown text that is not the note wrapped is taken as it stands.
  EXPECT_EQ(note_after_edit("abc", ShownNote{"ab", {}}, "a\nb", 2).note, "a\nb");
}

// In a word broken by the field's own line breaks an edit changes the note's characters
// alone, and the cursor keeps its place among them.
TEST(BugReportNote, AnEditInABrokenWordKeepsTheWordWhole) {
  const std::string note = "abcdefgh";
  const ShownNote before = wrap_note(note, ten_a_byte, 30.f);  // "abc\ndef\ngh"
  ASSERT_EQ(before.text, "abc\ndef\ngh");
  struct Case {
    const char* name;
    std::string now;
    std::size_t cursor;  // in `now`
    bool forward;
    const char* after;
    std::size_t note_cursor;
  };
  const Case cases[] = {
      {"typed at a row's end", "abcX\ndef\ngh", 4, false, "abcXdefgh", 4},
      {"typed at a row's start", "abc\nXdef\ngh", 5, false, "abcXdefgh", 4},
      {"a character deleted", "abc\ndf\ngh", 5, false, "abcdfgh", 4},
      {"Backspace at a row's start", "abcdef\ngh", 3, false, "abdefgh", 2},
      {"Delete at a row's end", "abcdef\ngh", 3, true, "abcefgh", 3},
      {"Enter inside the word", "abc\nd\nef\ngh", 6, false, "abcd\nefgh", 5},
      {"pasted over the break", "abPASTEef\ngh", 7, false, "abPASTEefgh", 7},
      {"everything deleted", "", 0, false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NoteEdit edit = note_after_edit(note, before, c.now, c.cursor, c.forward);
    EXPECT_EQ(edit.note, c.after);
    EXPECT_EQ(edit.cursor, c.note_cursor);
  }
  // Between the note and the field: a place at a break of the field's own lies after it.
  EXPECT_EQ(shown_offset(before, 2), 2u);
  EXPECT_EQ(shown_offset(before, 3), 4u);
  EXPECT_EQ(shown_offset(before, 6), 8u);
  EXPECT_EQ(shown_offset(before, 8), 10u);
  EXPECT_EQ(note_offset(before, 3), 3u);
  EXPECT_EQ(note_offset(before, 4), 3u);
  EXPECT_EQ(note_offset(before, 10), 8u);
}

MovePlan plan(bool same_volume, bool free_known, std::uint64_t free, std::uint64_t total) {
  MovePlan p;
  p.install_dir = "C:/Games/Orvandel";
  p.target = "D:/Orvandel";
  p.entries = {".orvandel", "mod", "natives"};
  p.same_volume = same_volume;
  p.free_known = free_known;
  p.free_bytes = free;
  p.total_bytes = total;
  return p;
}

TEST(InstallLocationModel, VerdictAndButtonsByRoom) {
  constexpr std::uint64_t MiB = 1024 * 1024;
  struct Case {
    MovePlan plan;
    std::optional<std::string> error;
    const char* verdict_start;
    std::uint32_t colour;
    bool move, fresh;
  };
  const Case cases[] = {
      {plan(true, true, 0, 900 * MiB), std::nullopt, "Same drive: the files are moved in place.", GOOD_GREEN, true,
       false},
      {plan(false, true, 100 * MiB, 900 * MiB), std::nullopt, "Not enough space on the new drive:", BAD_RED, false,
       false},
      {plan(false, true, 1200 * MiB, 900 * MiB), std::nullopt, "1.26 GB free on the new drive.", GOOD_GREEN, true,
       true},
      {plan(false, false, 0, 900 * MiB), std::nullopt, "unknown free on the new drive.", GOOD_GREEN, true, true},
      {plan(false, true, 1200 * MiB, 900 * MiB), "D:/Orvandel already has mod.", "D:/Orvandel already has mod.",
       BAD_RED, false, true},
  };
  for (const Case& c : cases) {
    RelocatePrompt p;
    p.plan = c.plan;
    p.plan.error = c.error;
    p.release_known = true;
    p.release_bytes = 50 * MiB;
    const ChangeLocationView v = change_location_view(p, false);
    EXPECT_EQ(v.verdict.rfind(c.verdict_start, 0), 0u) << v.verdict;
    EXPECT_EQ(v.verdict_colour, c.colour) << v.verdict;
    EXPECT_EQ(v.move_enabled, c.move) << v.verdict;
    EXPECT_EQ(v.fresh_enabled, c.fresh) << v.verdict;
    EXPECT_FALSE(change_location_view(p, true).move_enabled);
    EXPECT_FALSE(change_location_view(p, true).fresh_enabled);
  }
  RelocatePrompt p;
  p.plan = plan(false, true, 100 * MiB, 900 * MiB);
  EXPECT_EQ(change_location_view(p, false).verdict,
            "Not enough space on the new drive: 1.21 GB needed, 104.9 MB free.");
  EXPECT_EQ(change_location_view(p, false).moves,
            "Moves mod, natives, launcher data (943.7 MB). Other files in the old folder stay where they are, and the "
            "launcher stays put and remembers the new place.");
  // Without a manifest the fresh start names no size and does not ask for room.
  EXPECT_EQ(change_location_view(p, false).fresh_hover,
            "Leave the old files alone and download everything into the new folder");
  EXPECT_TRUE(change_location_view(p, false).fresh_enabled);
  p.target_error = "That is already the install location.";
  EXPECT_FALSE(change_location_view(p, false).fresh_enabled);

  const OwnFolderView offer = own_folder_view(1'500'000'000, "C:/Games", std::nullopt);
  EXPECT_FALSE(offer.move_there);
  EXPECT_FALSE(offer.suggestion);
  EXPECT_EQ(
      offer.body.rfind(
          "Orvandel (1.50 GB) is in " + orv::test::shown_path("C:/Games") + ", mixed in with your other files.", 0),
      0u);
  EXPECT_EQ(own_folder_view(1, "C:/Games", fs::path("C:/Local/Programs/Orvandel")).suggestion,
            "Suggested: " + orv::test::shown_path("C:/Local/Programs/Orvandel"));
}

TEST(InstallLocationModel, PathsReadInTheirNormalForm) {
  // As the settings file may name them: relative to the launcher, with steps back.
  const OwnFolderView offer =
      own_folder_view(1, fs::path("C:/Games/launcher/../install"), fs::path("C:/Local/Programs/./Orvandel"));
  EXPECT_EQ(offer.body.rfind("Orvandel (1 B) is in " + orv::test::shown_path("C:/Games/install") + ", mixed", 0), 0u)
      << offer.body;
  EXPECT_EQ(offer.suggestion, "Suggested: " + orv::test::shown_path("C:/Local/Programs/Orvandel"));
  RelocatePrompt p;
  p.plan = plan(true, true, 0, 0);
  p.plan.install_dir = "C:/Games/launcher/../install";
  p.plan.target = "D:/Orvandel/";
  const ChangeLocationView v = change_location_view(p, false);
  EXPECT_EQ(v.from, orv::test::shown_path("C:/Games/install"));
  EXPECT_EQ(v.to, orv::test::shown_path("D:/Orvandel/"));
  UninstallPrompt u;
  u.install_dir = "C:/Games/launcher/../install";
  EXPECT_EQ(uninstall_view(u, "NR0000.orv", false).folder, orv::test::shown_path("C:/Games/install"));
}

TEST(UninstallModel, WhatGoesAndWhatStays) {
  UninstallPrompt p;
  p.install_dir = "C:/Games/Orvandel";
  p.entries = {"mod", "natives", ".orvandel"};
  p.size = 900'000'000;
  UninstallView v = uninstall_view(p, "NR0000.orv", false);
  EXPECT_EQ(v.removes,
            "Removes mod, natives, launcher data (900.0 MB), including your edited settings, logs and crash reports. "
            "Other files in this folder stay.");
  EXPECT_EQ(v.saves_note, "Your saves stay in %APPDATA%\\Nightreign, including the modded NR0000.orv.");
  EXPECT_FALSE(v.backups_box);
  EXPECT_TRUE(v.uninstall_enabled);
  p.entries = {".orvandel"};
  p.backups_present = true;
  v = uninstall_view(p, "NR0000.orv", true);
  EXPECT_EQ(v.removes, "Nothing is installed here, so only the launcher's own data goes.");
  EXPECT_TRUE(v.backups_box);
  EXPECT_FALSE(v.uninstall_enabled);
}

}  // namespace
}  // namespace orv::ui

#include "ui/models/frame_rules.h"

#include <gtest/gtest.h>

#include "support/player_choices.h"

namespace orv::ui {
namespace {

TEST(CrashUploadNote, ThanksOnlyForSentReportsWhileNothingIsShown) {
  const std::optional<StatusNote> one = crash_upload_note(Result<std::uint32_t>(1u), false);
  ASSERT_TRUE(one);
  EXPECT_EQ(one->text, "Sent 1 crash report. Thank you!");
  const std::optional<StatusNote> three = crash_upload_note(Result<std::uint32_t>(3u), false);
  ASSERT_TRUE(three);
  EXPECT_EQ(three->text, "Sent 3 crash reports. Thank you!");
  EXPECT_EQ(three->colour, note_colour::success);
  EXPECT_FALSE(crash_upload_note(Result<std::uint32_t>(3u), true));
  EXPECT_FALSE(crash_upload_note(Result<std::uint32_t>(0u), false));
  EXPECT_FALSE(crash_upload_note(Result<std::uint32_t>(err("offline")), false));
}

TEST(MergeJobState, PlayerChoicesMadeDuringTheJobWin) {
  InstallState window;
  window.close_on_launch = false;
  window.crash_upload = true;
  window.logs_upload = false;
  window.seeds_off = {3};
  window.release = "old";
  window.me3_keep_own = true;
  InstallState job;
  job.release = "1.3.0";
  job.profile = "orvandel.me3";
  job.components["core"] = InstalledComponent{"1.3.0", {}};
  job.close_on_launch = true;
  job.seeds_off = {3};
  InstallState merged = merge_job_state(job, window);
  EXPECT_EQ(merged.release, "1.3.0");
  EXPECT_EQ(merged.profile, "orvandel.me3");
  EXPECT_EQ(merged.components.size(), 1u);
  EXPECT_EQ(merged.close_on_launch, false);
  EXPECT_EQ(merged.crash_upload, true);
  EXPECT_EQ(merged.logs_upload, false);
  EXPECT_TRUE(merged.me3_keep_own);
  EXPECT_FALSE(merged_state_needs_write(job, window));
  job.seeds_off = {};
  EXPECT_TRUE(merged_state_needs_write(job, window));
  EXPECT_EQ(merge_job_state(job, window).seeds_off, (std::vector<std::uint8_t>{3}));
}

// Each choice is the window's after a job, whichever way it was changed while the job ran;
// what is installed is the job's.
TEST(MergeJobState, EveryChoiceIsTheWindowsAndEverythingInstalledTheJobs) {
  InstallState installed;
  installed.release = "1.3.0";
  installed.profile = "orvandel.me3";
  installed.components["core"] = InstalledComponent{"1.3.0", {{"a.dll", "00"}}};
  for (const test::Choice& c : test::PLAYER_CHOICES) {
    SCOPED_TRACE(c.name);
    for (bool set_in_window : {true, false}) {
      InstallState window, job = installed;
      (set_in_window ? window : job).choices() = test::choices_with(c.set);
      const InstallState merged = merge_job_state(job, window);
      EXPECT_EQ(test::shown(merged.choices()), test::shown(window.choices()))
          << (set_in_window ? "set in the window" : "set in the job");
      EXPECT_EQ(merged.release, installed.release);
      EXPECT_EQ(merged.profile, installed.profile);
      EXPECT_EQ(merged.components, installed.components);
    }
  }
}

TEST(CatchUpRelease, OnlyWithNothingPendingAndCoreInstalled) {
  InstallState s;
  s.release = "1.2.0";
  s.components["core"] = {};
  std::optional<std::pair<std::uint64_t, std::uint64_t>> none_pending{{0, 0}}, some{{2, 10}};
  EXPECT_FALSE(catch_up_release(s, "1.3.0", some));
  EXPECT_FALSE(catch_up_release(s, std::nullopt, none_pending));
  EXPECT_FALSE(catch_up_release(s, "1.3.0", std::nullopt));
  EXPECT_TRUE(catch_up_release(s, "1.3.0", none_pending));
  EXPECT_EQ(s.release, "1.3.0");
  EXPECT_FALSE(catch_up_release(s, "1.3.0", none_pending));  // already there
  InstallState no_core;
  EXPECT_FALSE(catch_up_release(no_core, "1.3.0", none_pending));
}

TEST(CheckOutcomeNote, EveryBranch) {
  using P = std::optional<std::pair<std::uint64_t, std::uint64_t>>;
  EXPECT_EQ(check_outcome_note("timed out", "1.0", P{{0, 0}}, true),
            (StatusNote{"Couldn't check for updates: timed out", note_colour::error}));
  EXPECT_EQ(check_outcome_note(std::nullopt, "1.0", P{{0, 0}}, true),
            (StatusNote{"Up to date  \u00b7  Orvandel 1.0, launcher 0.5.10", note_colour::success}));
  StatusNote avail = check_outcome_note(std::nullopt, "1.0", P{{0, 0}}, false);
  EXPECT_EQ(avail.colour, note_colour::caveat);
  EXPECT_EQ(avail.text.rfind("Update available: Orvandel 1.0  \u00b7  ", 0), 0u);
  EXPECT_EQ(check_outcome_note(std::nullopt, std::nullopt, std::nullopt, true),
            (StatusNote{"Couldn't check for updates", note_colour::error}));
}

// The launch's note gives way to the game's own while it is still the one shown; a note the
// player has had since (a crash report thanked for, an error) stays.
TEST(GameNotes, FollowTheGameOnlyWhileTheLaunchsNoteIsShown) {
  const StatusNote green_other{"Sent 1 crash report. Thank you!", note_colour::success};
  const StatusNote running{"Nightreign is running", note_colour::success};
  const StatusNote closed{"Nightreign has closed", note_colour::neutral};
  struct Case {
    const char* name;
    std::optional<StatusNote> shown;
    std::optional<StatusNote> started;  // game_started_note
    std::optional<StatusNote> ended;    // game_ended_note
  };
  const Case cases[] = {
      {"the launch's note", StatusNote{"Starting Nightreign via me3", note_colour::success}, running, closed},
      {"the launch's note with its notes",
       StatusNote{"Starting Nightreign via me3 \u00b7 using save NR0001.orv", note_colour::success},
       StatusNote{"Nightreign is running \u00b7 using save NR0001.orv", note_colour::success}, closed},
      {"the running game's note", running, std::nullopt, closed},
      {"PLAY refused beside it",
       StatusNote{"Nightreign is already running. Close it before you start it again.", note_colour::caveat},
       std::nullopt, closed},
      {"no note", std::nullopt, std::nullopt, std::nullopt},
      {"another note", green_other, std::nullopt, std::nullopt},
      {"the launch's words in red", StatusNote{"Starting Nightreign via me3", note_colour::error}, std::nullopt,
       std::nullopt},
      {"the launch's words run on", StatusNote{"Starting Nightreign via me3 again", note_colour::success}, std::nullopt,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(game_started_note(c.shown), c.started);
    EXPECT_EQ(game_ended_note(c.shown), c.ended);
  }
}

TEST(RelaunchFailedNote, NamesTheErrorAndTheExecutable) {
  EXPECT_EQ(relaunch_failed_note("Access is denied.", "C:\\o\\orvandel.exe").text,
            "The launcher was updated but couldn't restart (Access is denied.). Start C:\\o\\orvandel.exe again.");
}

}  // namespace
}  // namespace orv::ui

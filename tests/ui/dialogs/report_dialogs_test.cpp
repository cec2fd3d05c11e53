// The first-start questions and the bug-report dialog through the real frame, against the
// loopback server: what the answers write, and what is sent.
#include <fstream>

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "base/utf8.h"
#include "game/game_env.h"
#include "support/test_server.h"
#include "ui/frame_driver.h"
#include "ui/models/bug_report_model.h"

namespace orv::ui {
namespace {

using namespace std::chrono_literals;

void write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

class ReportDialogs : public test::FrameDriver {
 protected:
  void SetUp() override {
    test::FrameDriver::SetUp();
    manifest_url = server.url("/orvandel/manifest.json");  // not there: the check fails at once
    // One crash report waiting to be sent, and a log to report.
    write(install / "natives" / "orvandel-logs" / "crash-reports" / "r1" / "report.json", "{\"kind\":\"exception\"}");
    write(install / "natives" / "orvandel-logs" / "orvandel-events.log", "{\"k\":\"x\"}\n");
  }
  orv::test::GameEnv env;
  orv::test::TempDir served;
  orv::test::TestServer server{served.path()};
  fs::path install = env.dir() / "install";
};

TEST_F(ReportDialogs, NoToCrashReportsSendsNothingAndAsksAboutLogsAtOnce) {
  open_real(install, {}, true);
  ASSERT_TRUE(wait_idle());
  settle();
  ASSERT_TRUE(drawn("Send reports"));
  strike(27);  // Escape leaves it open
  EXPECT_TRUE(drawn("Send reports"));
  click("Don't send");
  EXPECT_EQ(app->state.crash_upload, false);
  EXPECT_EQ(load_install_state(install).crash_upload, false);
  EXPECT_TRUE(drawn("Send logs"));  // the second question in the same frame
  EXPECT_FALSE(drawn("Send reports"));
  click("Send logs");
  EXPECT_EQ(load_install_state(install).logs_upload, true);
  settle();
  EXPECT_FALSE(drawn("Send logs"));
  for (int i = 0; i < 20; ++i) frame();
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(server.uploads("/orvandel/crash").empty());
}

TEST_F(ReportDialogs, YesToCrashReportsUploadsThePendingOneAndSaysSo) {
  open_real(install, {}, true);
  ASSERT_TRUE(wait_idle());
  click("Send reports");
  EXPECT_EQ(load_install_state(install).crash_upload, true);
  ASSERT_TRUE(frames_until([&] { return app->status.has_value(); }));
  EXPECT_EQ(app->status->text, "Sent 1 crash report. Thank you!");
  EXPECT_EQ(server.uploads("/orvandel/crash").size(), 1u);
  click("Don't send");  // the debug-log question
  EXPECT_EQ(load_install_state(install).logs_upload, false);
}

TEST_F(ReportDialogs, BugReportSendIgnoresEscapeWhileBusyAndShowsTheCode) {
  open_real(install);
  ASSERT_TRUE(wait_idle());
  app->prepare_bug_report();
  ASSERT_TRUE(app->dialogs.bug_report);
  // The note keeps 500 characters, whatever is typed.
  click("What happened?##field");
  type(std::string(480, 'a'));
  type(std::string(30, 'b'));
  EXPECT_EQ(app->dialogs.bug_report->options.note, std::string(480, 'a') + std::string(20, 'b'));

  server.queue_answer("/orvandel/report", 200, "{\"id\":\"025514-80be90fe\"}", 1.5);
  click("Send to Team Tessaryn");
  ASSERT_TRUE(app->dialogs.bug_report);
  EXPECT_EQ(app->dialogs.bug_report->busy, "Sending\u2026 this can take a while.");
  strike(27);
  click("Cancel");  // greyed while the send runs
  ASSERT_TRUE(app->dialogs.bug_report);
  ASSERT_TRUE(frames_until([&] { return app->dialogs.bug_report && app->dialogs.bug_report->sent; }));
  EXPECT_FALSE(app->dialogs.bug_report->busy);
  EXPECT_EQ(app->dialogs.bug_report->sent->reference, "025514-80be90fe");
  ASSERT_EQ(server.uploads("/orvandel/report").size(), 1u);
  click("Copy");
  EXPECT_EQ(std::string(ImGui::GetClipboardText()), "025514-80be90fe");
  click("Close");
  EXPECT_FALSE(app->dialogs.bug_report);
}

// A long note wraps at the field's width: it never scrolls sideways, and the note keeps the
// spaces the field breaks its lines at.
TEST_F(ReportDialogs, ALongNoteWrapsAtTheFieldsWidth) {
  open_real(install);
  ASSERT_TRUE(wait_idle());
  app->prepare_bug_report();
  ASSERT_TRUE(app->dialogs.bug_report);
  click("What happened?##field");
  std::string typed;
  for (int i = 0; i < 8; ++i) typed += "the boss fell through the floor and then ";
  type(typed);
  EXPECT_EQ(app->dialogs.bug_report->options.note, typed);
  const ImGuiInputTextState& field = GImGui->InputTextState;
  ASSERT_EQ(field.ID, ImGui::GetActiveID());
  EXPECT_EQ(field.ScrollX, 0.f);
  int breaks = 0;
  for (int i = 0; i < field.CurLenW; ++i) breaks += field.TextW[i] == '\n';
  EXPECT_GE(breaks, 2);
  // Typing on keeps the note whole.
  type("x");
  EXPECT_EQ(app->dialogs.bug_report->options.note, typed + "x");
  EXPECT_EQ(field.ScrollX, 0.f);
}

// A note without spaces (a pasted path) is broken inside its word at the field's width: it
// never scrolls sideways, typing goes on where the cursor is, and the note holds none of the
// field's own breaks.
TEST_F(ReportDialogs, APastedPathBreaksInsideTheField) {
  open_real(install);
  ASSERT_TRUE(wait_idle());
  app->prepare_bug_report();
  ASSERT_TRUE(app->dialogs.bug_report);
  click("What happened?##field");
  const std::string path = "C:\\Users\\player\\AppData\\Local\\CrashDumps\\nightreign.exe.4412.dmp";
  type(path + path + path);
  EXPECT_EQ(app->dialogs.bug_report->options.note, path + path + path);
  const ImGuiInputTextState& field = GImGui->InputTextState;
  ASSERT_EQ(field.ID, ImGui::GetActiveID());
  EXPECT_EQ(field.ScrollX, 0.f);
  int breaks = 0;
  for (int i = 0; i < field.CurLenW; ++i) breaks += field.TextW[i] == '\n';
  EXPECT_GE(breaks, 2);
  type("x");
  EXPECT_EQ(app->dialogs.bug_report->options.note, path + path + path + "x");
  EXPECT_EQ(field.ScrollX, 0.f);
  // Backspace takes the last character, not a break.
  strike(8);
  EXPECT_EQ(app->dialogs.bug_report->options.note, path + path + path);
}

// How many vertices in `colour` the dialog (and the regions inside it) drew below `y`.
int dialog_vertices_below(const char* dialog, float y, Color32 colour) {
  ImGuiWindow* root = ImGui::FindWindowByName(dialog);
  if (!root) return -1;
  int n = 0;
  for (ImGuiWindow* w : GImGui->Windows) {
    if (w->RootWindow != root || !w->Active) continue;
    for (const ImDrawVert& v : w->DrawList->VtxBuffer) n += v.col == colour.u32() && v.pos.y > y;
  }
  return n;
}

// While a report is being sent the whole form is greyed and inert, the logs header too.
TEST_F(ReportDialogs, TheLogsHeaderRestsWhileAReportIsSent) {
  open_real(install);
  ASSERT_TRUE(wait_idle());
  app->prepare_bug_report();
  ASSERT_TRUE(app->dialogs.bug_report);
  const std::string header = bug_report_view(*app->dialogs.bug_report).logs_header;
  settle();
  ASSERT_TRUE(drawn(header));
  const float buttons_closed = find("Send to Team Tessaryn").value().min.y;
  click(header);  // opens: the rows push the buttons down, and the names are in TEXT
  EXPECT_GT(find("Send to Team Tessaryn").value().min.y, buttons_closed);
  EXPECT_GT(dialog_vertices_below("##bug-report-dialog", find(header).value().max.y, TEXT), 0);

  server.queue_answer("/orvandel/report", 200, "{\"id\":\"1\"}", 3);
  click("Send to Team Tessaryn");
  ASSERT_TRUE(app->dialogs.bug_report && app->dialogs.bug_report->busy);
  settle();
  EXPECT_EQ(dialog_vertices_below("##bug-report-dialog", find(header).value().max.y, TEXT), 0);  // the rows greyed
  const float buttons_busy = find("Send to Team Tessaryn").value().min.y;                        // under the busy line
  click(header);                                                                                 // does not close
  ASSERT_TRUE(app->dialogs.bug_report && app->dialogs.bug_report->busy);
  EXPECT_EQ(find("Send to Team Tessaryn").value().min.y, buttons_busy);
  ASSERT_TRUE(frames_until([&] { return app->dialogs.bug_report && app->dialogs.bug_report->sent; }));
}

// Each opening of the dialog starts with the logs header closed, however the player left it.
TEST_F(ReportDialogs, TheLogsHeaderIsClosedEachTimeTheDialogOpens) {
  open_real(install);
  ASSERT_TRUE(wait_idle());
  app->prepare_bug_report();
  ASSERT_TRUE(app->dialogs.bug_report);
  const std::string header = bug_report_view(*app->dialogs.bug_report).logs_header;
  settle();
  const float buttons_closed = find("Send to Team Tessaryn")->min.y;
  click(header);
  ASSERT_GT(find("Send to Team Tessaryn")->min.y, buttons_closed);  // open: the rows show
  click("Cancel");
  ASSERT_FALSE(app->dialogs.bug_report);
  app->prepare_bug_report();
  ASSERT_TRUE(app->dialogs.bug_report);
  settle();
  EXPECT_EQ(find("Send to Team Tessaryn")->min.y, buttons_closed);  // closed: no rows
}

TEST_F(ReportDialogs, ARefusedSendKeepsTheFormWithTheReason) {
  open_real(install);
  ASSERT_TRUE(wait_idle());
  app->prepare_bug_report();
  server.queue_answer("/orvandel/report", 405);
  click("Send to Team Tessaryn");
  ASSERT_TRUE(frames_until([&] { return app->dialogs.bug_report && app->dialogs.bug_report->error; }));
  EXPECT_EQ(*app->dialogs.bug_report->error,
            "The server can't take bug reports yet. Save the zip to your Desktop and send it to Brannoc another way.");
  settle();
  EXPECT_TRUE(drawn("Save zip to Desktop"));  // the form is back, enabled
  click("Cancel");
  EXPECT_FALSE(app->dialogs.bug_report);
}

}  // namespace
}  // namespace orv::ui

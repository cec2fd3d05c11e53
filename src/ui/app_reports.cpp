// The window's side of the reports: the crash-report upload at start (and after a consent),
// gathering a bug report when the player opens the dialog, and its send or save thread.
#include "reports/crash_upload.h"
#include "reports/report_send.h"
#include "ui/app.h"

namespace orv::ui {

void LauncherApp::start_crash_upload(GuiContext& ctx) {
  if (demo || state.crash_upload != true) return;
  if (list_crash_reports(config.install_dir).empty()) return;
  start_crash_upload_thread(config.install_dir, config.manifest_url, state.crash_include_dump,
                            background.crash_upload_result, ctx.repaint_handle());
}

void LauncherApp::prepare_bug_report() {
  ReportContents contents = gather_report(config.install_dir, state);
  if (contents.crash || !contents.logs.empty() || contents.save || demo) {
    BugReportDraft draft;
    draft.options.include_crash = contents.crash && contents.crash->in_session;
    draft.contents = std::move(contents);
    dialogs.bug_report = std::move(draft);
    return;
  }
  status = StatusNote{"There's nothing to report yet: logs are written while you play.", note_colour::neutral};
}

void LauncherApp::preview_bug_report(const std::string& word) {
  prepare_bug_report();
  if (!dialogs.bug_report) return;
  if (word == "sent") {
    dialogs.bug_report->sent = ReportSent{"025514-80be90fe", 34'000'000};
  } else if (word == "refused") {
    dialogs.bug_report->error = report_http_error_text(404, "");
  } else if (word == "pasted") {
    // A pasted path: one word wider than the field.
    dialogs.bug_report->options.note =
        "C:\\Users\\player\\AppData\\Local\\CrashDumps\\nightreign.exe.4412.dmp\\after-the-second-boss-fight";
  } else if (word == "ticked") {
    dialogs.bug_report->options.note = "Crashed when the boss died";
    dialogs.bug_report->options.include_crash = dialogs.bug_report->options.include_minidump = true;
    dialogs.bug_report->options.include_windows_dump = dialogs.bug_report->options.include_save = true;
  }
}

void LauncherApp::start_bug_report(bool send) {
  if (!dialogs.bug_report || demo) return;
  dialogs.bug_report->busy = send ? "Sending\u2026 this can take a while." : "Saving\u2026";
  dialogs.bug_report->error.reset();
  BugReportJob job;
  job.install_dir = config.install_dir;
  job.manifest_url = config.manifest_url;
  job.contents = dialogs.bug_report->contents;
  job.options = dialogs.bug_report->options;
  job.state = state;
  job.slot = background.bug_report_result;
  job.request_repaint = repaint_;
  job.send = send;
  start_bug_report_thread(std::move(job));
}

}  // namespace orv::ui

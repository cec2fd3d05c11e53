// The modal dialogs of the frame, in their fixed order, and what their buttons ask for,
// carried out in the same frame.
#include <cmath>

#include "base/utf8.h"
#include "core/config.h"
#include "core/open.h"
#include "game/save_format.h"
#include "platform/env.h"
#include "ui/app.h"
#include "ui/dialogs/bug_report_dialog.h"
#include "ui/dialogs/change_location_dialog.h"
#include "ui/dialogs/crash_consent_dialog.h"
#include "ui/dialogs/files_in_use_dialog.h"
#include "ui/dialogs/launcher_update_dialog.h"
#include "ui/dialogs/logs_consent_dialog.h"
#include "ui/dialogs/me3_dialog.h"
#include "ui/dialogs/own_folder_dialog.h"
#include "ui/dialogs/save_picker_dialog.h"
#include "ui/dialogs/save_problem_dialog.h"
#include "ui/dialogs/start_over_dialog.h"
#include "ui/dialogs/steam_dialog.h"
#include "ui/dialogs/uninstall_dialog.h"
#include "ui/options.h"
#include "ui/theme/widgets.h"

namespace orv::ui {

namespace {

// The dialogs begun this frame, each inside the one before: ended innermost first, and the
// toolkit's popups above them (dialogs that closed) closed.
class DialogStack {
 public:
  DialogStack() = default;
  DialogStack(const DialogStack&) = delete;
  DialogStack& operator=(const DialogStack&) = delete;
  ~DialogStack() {
    for (int i = 0; i < levels_; ++i) end_dialog();
    close_dialogs_from(levels_);
  }
  bool begin(const char* id, float width, float spacing = 6.f) {
    if (!begin_dialog(id, width, spacing)) return false;
    ++levels_;
    return true;
  }

 private:
  int levels_ = 0;
};

// The bug report's outcome, once its thread has left one, then the dialog and its answer.
void bug_report_frame(LauncherApp& app, GuiContext& ctx) {
  if (std::optional<BugReportOutcome> outcome = app.background.bug_report_result.take()) {
    const BugReportTaken taken = take_bug_report_outcome(*app.dialogs.bug_report, *outcome);
    if (taken.open_folder) open_folder(*taken.open_folder);
    if (taken.saved_note) app.status = StatusNote{*taken.saved_note, note_colour::success};
    if (taken.close) {
      app.dialogs.bug_report.reset();
      return;
    }
  }
  const std::optional<BugReportAnswer> answer =
      bug_report_dialog(*app.dialogs.bug_report, bug_report_view(*app.dialogs.bug_report));
  if (!answer) return;
  switch (*answer) {
    case BugReportAnswer::Cancel:
    case BugReportAnswer::Close: app.dialogs.bug_report.reset(); return;
    case BugReportAnswer::Copy:
      if (app.dialogs.bug_report->sent) ctx.copy_text(app.dialogs.bug_report->sent->reference);
      return;
    case BugReportAnswer::Send:
    case BugReportAnswer::Save: app.start_bug_report(*answer == BugReportAnswer::Send); return;
  }
}

void answer_me3(LauncherApp& app, Me3DialogClick click, GuiContext& ctx) {
  switch (click) {
    case Me3DialogClick::ReleasePage: open_url(ME3_RELEASE_PAGE); return;
    case Me3DialogClick::Install:
      app.dialogs.me3_prompt.reset();
      app.start_job(job::InstallMe3{});
      return;
    case Me3DialogClick::KeepMine:
      app.dialogs.me3_prompt.reset();
      app.state.me3_keep_own = true;
      app.write_state();
      app.play(ctx);
      return;
    case Me3DialogClick::Cancel: app.dialogs.me3_prompt.reset(); return;
  }
}

void answer_steam(LauncherApp& app, SteamAnswer answer, GuiContext& ctx) {
  SteamPrompt& p = app.dialogs.steam_prompt;
  switch (answer) {
    case SteamAnswer::StartSteam:
      p.starting_steam = true;
      if (!app.demo) start_steam();
      return;
    case SteamAnswer::Play: {
      if (app.demo) return;
      SteamState now = steam_state();
      if (allows_play(now)) {
        p.state.reset();
        app.play(ctx);
      } else {
        p.state = std::move(now);
        p.last_probe = ctx.time();
      }
      return;
    }
    case SteamAnswer::Cancel: p.state.reset(); return;
  }
}

void answer_save_problem(LauncherApp& app, SaveProblemAnswer answer) {
  const SaveMigration migration = *app.dialogs.save_problem;
  const fs::path path = migration.problem ? migration.problem->path : fs::path();
  switch (answer) {
    case SaveProblemAnswer::OpenFolder: open_folder(path.parent_path()); return;
    case SaveProblemAnswer::Cancel: app.dialogs.save_problem.reset(); return;
    case SaveProblemAnswer::Restore:
      app.dialogs.save_problem.reset();
      if (!app.demo) app.status = restore_from_backup(app.config, path);  // the sample never touches saves
      return;
    case SaveProblemAnswer::LaunchAnyway:
      app.dialogs.save_problem.reset();
      if (!app.demo) app.launch_via_me3(migration.notes);
      return;
  }
}

void answer_save_picker(LauncherApp& app, const SavePickerClick& click) {
  SavePicker& picker = *app.dialogs.save_picker;
  if (click.row && *click.row < picker.candidates.size())
    select_save_candidate(picker, *click.row, check_save_file(picker.folder / u8path(picker.candidates[*click.row])));
  if (!click.answer) return;
  std::optional<std::string> choice;
  switch (*click.answer) {
    case SavePickerAnswer::OpenFolder: open_folder(picker.folder); return;
    case SavePickerAnswer::Cancel: app.dialogs.save_picker.reset(); return;
    case SavePickerAnswer::Use:
      if (picker.selected && *picker.selected < picker.candidates.size()) choice = picker.candidates[*picker.selected];
      break;
    case SavePickerAnswer::BackToModSave: choice = picker.mod_save_name; break;
  }
  if (!choice) return;
  const SavePicker done = std::move(picker);
  app.dialogs.save_picker.reset();
  if (app.demo) return;  // the sample's state is never written
  if (MaybeError e = apply_save_choice(app.state, app.config, choice, done.skip_save_checks, done.mod_save_name))
    app.status = StatusNote{*e, note_colour::error};
}

void answer_start_over(LauncherApp& app, StartOverAnswer answer) {
  if (answer == StartOverAnswer::Cancel) {
    app.dialogs.start_over_prompt.reset();
    return;
  }
  if (app.demo) return;
  StartOverPrompt& p = *app.dialogs.start_over_prompt;
  if (p.chosen >= p.candidates.size()) return;
  if (game_running()) {
    p.error = GAME_RUNNING_NOTE;
    return;
  }
  Result<StartedOver> r = start_over_in_install(app.config, p.candidates[p.chosen].folder);
  if (!r) {
    p.error = r.error();
    return;
  }
  app.dialogs.start_over_prompt.reset();
  if (app.state.save_override) {
    app.state.save_override.reset();
    app.write_state();
  }
  app.status =
      StatusNote{"Your Orvandel save is now a copy of your vanilla save." + old_save_note(r.value().backup, ""),
                 note_colour::success};
}

// The own-folder prompt's suggestion: the default install folder, when LOCALAPPDATA is set.
std::optional<fs::path> suggested_install_dir() {
  const std::optional<std::string> local = platform::get_env("LOCALAPPDATA");
  if (!local) return std::nullopt;
  return default_install_dir(u8path(*local));
}

void answer_own_folder(LauncherApp& app, OwnFolderAnswer answer, const std::optional<fs::path>& suggested) {
  // Any answer is the one time the offer is made.
  app.dialogs.own_folder_offer.reset();
  app.state.move_prompted = true;
  app.write_state();
  if (answer == OwnFolderAnswer::MoveThere && suggested) app.preview_relocate(*suggested);
  if (answer == OwnFolderAnswer::Choose) app.choose_install_folder(std::nullopt);
}

void answer_change_location(LauncherApp& app, ChangeLocationAnswer answer) {
  const fs::path target = app.dialogs.relocate_prompt->plan.target;
  app.dialogs.relocate_prompt.reset();
  if (answer == ChangeLocationAnswer::Cancel) return;
  app.start_job(job::Relocate{target, answer == ChangeLocationAnswer::Fresh});
}

void answer_uninstall(LauncherApp& app, UninstallAnswer answer) {
  const UninstallPrompt prompt = std::move(*app.dialogs.uninstall_prompt);
  app.dialogs.uninstall_prompt.reset();
  if (answer == UninstallAnswer::Uninstall) app.start_job(job::Uninstall{prompt.purge_backups, prompt.remove_launcher});
}

void answer_files_in_use(LauncherApp& app, FilesInUseAnswer answer) {
  if (answer == FilesInUseAnswer::Cancel) {
    app.dialogs.lockers_prompt.reset();
    return;
  }
  if (app.demo) return;
  LockersPrompt& p = *app.dialogs.lockers_prompt;
  const bool after_close = answer == FilesInUseAnswer::Close;
  if (after_close) {
    const std::vector<CloseFailure> failures = close_programs(p.files.processes);
    if (!failures.empty()) {
      p.message = close_failed_message(failures);
      return;
    }
  }
  FilesInUse now = who_has_files_open(app.config.install_dir);
  if (!files_in_use_clear(now, after_close)) {
    p.message = still_open_message(now);
    p.files = std::move(now);
    return;
  }
  const bool verify = p.verify;
  app.dialogs.lockers_prompt.reset();
  app.start_job(job::Update{verify});
}

void answer_launcher_update(LauncherApp& app, LauncherAnswer answer, GuiContext& ctx) {
  OtherLaunchersPrompt& p = *app.dialogs.launcher_prompt;
  switch (answer) {
    case LauncherAnswer::Download: open_url(launcher_download_url()); return;
    case LauncherAnswer::Copy: ctx.copy_text(p.failure.value_or("")); return;
    case LauncherAnswer::Close: app.dialogs.launcher_prompt.reset(); return;
    case LauncherAnswer::CloseThem:
      if (app.demo) return;
      if (const std::vector<CloseFailure> failures = close_programs(p.others); !failures.empty()) {
        p.failure = launcher_close_failed(failures);
        return;
      }
      [[fallthrough]];
    case LauncherAnswer::TryAgain: {
      if (app.demo) return;
      std::vector<ProcessInfo> still = other_launcher_processes();
      if (!still.empty()) {
        p.failure = launchers_still_open(still);
        p.others = std::move(still);
        return;
      }
      app.dialogs.launcher_prompt.reset();
      app.start_job(job::UpdateLauncher{});
      return;
    }
  }
}

}  // namespace

// The dialogs, in this order; each later one lies on top of the earlier ones:
//  1 crash-report consent, 2 debug-log consent, 3 Mod Engine 3, 4 Steam, 5 save problem,
//  6 save picker, 7 own folder, 8 change install location, 9 uninstall, 10 start over,
//  11 bug report, 12 files in use, 13 launcher update.
void LauncherApp::show_dialogs(GuiContext& ctx) {
  DialogStack stack;
  // 1, 2: the first-start questions, the second asked as soon as the first is answered.
  if (crash_consent_due(demo, state) && stack.begin("##crash-consent-dialog", crash_consent_view().width)) {
    if (std::optional<bool> yes = crash_consent_dialog()) {
      state.crash_upload = *yes;
      write_state();
      start_crash_upload(ctx);
    }
  }
  if (logs_consent_due(has_arg(args, "--show-logs-consent"), demo, state) &&
      stack.begin("##logs-consent-dialog", logs_consent_view().width)) {
    if (std::optional<bool> yes = logs_consent_dialog()) {
      state.logs_upload = *yes;
      write_state();
    }
  }
  if (dialogs.me3_prompt && stack.begin("##me3-dialog", 480.f)) {
    if (auto click = me3_dialog(me3_dialog_view(*dialogs.me3_prompt, is_busy()))) answer_me3(*this, *click, ctx);
  }
  // While the Steam dialog is open, Steam is read again at most once a second.
  if (dialogs.steam_prompt.state) {
    if (!demo) probe_steam(dialogs.steam_prompt, ctx.time(), [] { return steam_state(); });
    if (std::isfinite(dialogs.steam_prompt.last_probe)) ctx.request_repaint_after(0.5);
    if (stack.begin("##steam-dialog", 480.f)) {
      if (auto answer = steam_dialog(steam_dialog_view(dialogs.steam_prompt))) answer_steam(*this, *answer, ctx);
    }
  }
  if (dialogs.save_problem && dialogs.save_problem->problem && stack.begin("##save-problem-dialog", 480.f)) {
    bool skip = state.skip_save_checks;
    const std::optional<SaveProblemAnswer> answer =
        save_problem_dialog(save_problem_view(*dialogs.save_problem->problem), skip);
    if (skip != state.skip_save_checks) {
      state.skip_save_checks = skip;
      write_state();
    }
    if (answer) answer_save_problem(*this, *answer);
  }
  if (dialogs.save_picker && stack.begin("##save-picker-dialog", 480.f)) {
    const SavePickerClick click = ui::save_picker(*dialogs.save_picker, save_picker_view(*dialogs.save_picker));
    answer_save_picker(*this, click);
  }
  const bool consent_given = state.crash_upload.has_value() && state.logs_upload.has_value();
  if (dialogs.own_folder_offer && consent_given && (!is_busy() || has_arg(args, "--show-move-prompt")) &&
      stack.begin("##own-folder-dialog", 480.f)) {
    const std::optional<fs::path> suggested = suggested_install_dir();
    if (auto answer = own_folder_dialog(own_folder_view(*dialogs.own_folder_offer, config.install_dir, suggested)))
      answer_own_folder(*this, *answer, suggested);
  }
  if (dialogs.relocate_prompt && stack.begin("##change-location-dialog", 480.f)) {
    if (auto answer = change_location_dialog(change_location_view(*dialogs.relocate_prompt, is_busy())))
      answer_change_location(*this, *answer);
  }
  if (dialogs.uninstall_prompt && stack.begin("##uninstall-dialog", 480.f)) {
    if (auto answer = uninstall_dialog(*dialogs.uninstall_prompt,
                                       uninstall_view(*dialogs.uninstall_prompt, mod_save_name(), is_busy())))
      answer_uninstall(*this, *answer);
  }
  if (dialogs.start_over_prompt && stack.begin("##start-over-dialog", 480.f)) {
    if (auto answer = start_over_dialog(*dialogs.start_over_prompt, start_over_view(*dialogs.start_over_prompt)))
      answer_start_over(*this, *answer);
  }
  if (dialogs.bug_report && stack.begin("##bug-report-dialog", 500.f, 5.f)) bug_report_frame(*this, ctx);
  if (dialogs.lockers_prompt && stack.begin("##files-in-use-dialog", 480.f)) {
    if (auto answer = files_in_use_dialog(files_in_use_view(*dialogs.lockers_prompt, is_busy())))
      answer_files_in_use(*this, *answer);
  }
  if (dialogs.launcher_prompt && stack.begin("##launcher-update-dialog", 480.f)) {
    if (auto answer = launcher_update_dialog(launcher_update_view(*dialogs.launcher_prompt, is_busy())))
      answer_launcher_update(*this, *answer, ctx);
  }
}

}  // namespace orv::ui

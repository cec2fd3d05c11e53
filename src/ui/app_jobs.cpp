// Jobs from the window: starting them, their two preflights, and applying a finished
// job's result.
#include <chrono>

#include "base/utf8.h"
#include "build_config.h"
#include "core/display_text.h"
#include "core/version.h"
#include "install/plan.h"
#include "platform/child_process.h"
#include "ui/app.h"
#include "ui/models/frame_rules.h"

namespace orv::ui {

bool LauncherApp::is_busy() const {
  if (demo) return background.progress && background.progress->snapshot().label.has_value();
  return background.jobs.busy();
}

void LauncherApp::start_job(Job job) {
  if (background.jobs.busy() || demo) return;
  const bool is_check = std::holds_alternative<job::CheckForUpdates>(job);
  JobInputs in{config, state, manifest, background.progress, repaint_};
  if (background.jobs.start(std::move(job), std::move(in))) {
    check.running = is_check;
    if (repaint_) repaint_();
  }
}

void LauncherApp::start_job_after_lock_check(bool verify) {
  if (background.jobs.busy() || demo) return;
  refresh_drive_kind();
  FilesInUse files = who_has_files_open(config.install_dir);
  if (!files.empty()) {
    dialogs.lockers_prompt = LockersPrompt{std::move(files), {}, verify};
    return;
  }
  dialogs.lockers_prompt.reset();
  start_job(job::Update{verify});
}

void LauncherApp::start_job_after_instance_check() {
  if (background.jobs.busy() || demo) return;
  std::vector<ProcessInfo> others = other_launcher_processes();
  if (!others.empty()) {
    dialogs.launcher_prompt = OtherLaunchersPrompt{std::move(others), std::nullopt};
    return;
  }
  dialogs.launcher_prompt.reset();
  start_job(job::UpdateLauncher{});
}

void LauncherApp::refresh_drive_kind() {
  if (demo) return;
  drive_warning = check_install_drive(config.install_dir);
}

void LauncherApp::take_finished_job(GuiContext& ctx) {
  std::optional<JobResult> r = background.jobs.take_finished();
  if (r) apply_job_result(std::move(*r), ctx);
}

void LauncherApp::apply_job_result(JobResult r, GuiContext& ctx) {
  // A finished check.
  bool announce = false;
  if (check.running) {
    check.running = false;
    check.last = std::chrono::steady_clock::now();
    announce = check.announce;
    check.announce = false;
  }
  // The manifest, or the check's error; a newer launcher is updated at once.
  if (r.manifest) {
    if (!r.manifest->ok()) {
      check.error = r.manifest->error();
    } else {
      manifest = std::move(r.manifest->value());
      check.error.reset();
      if (manifest->launcher && is_newer_version(manifest->launcher->version, ORVANDEL_VERSION) &&
          !check.launcher_update_failed) {
        start_job_after_instance_check();
        if (background.jobs.busy()) return;  // the launcher update runs: the rest of the check is dropped
      }
    }
  }
  // What the check found.
  if (r.pending) check.pending = r.pending;
  // Mod Engine 3 installed, or why not.
  if (r.me3) {
    if (r.me3->ok()) {
      me3 = detect_me3();
      dialogs.me3_prompt.reset();
      status = StatusNote{"Mod Engine 3 0.13.0 is ready. Press Play.", note_colour::success};
    } else {
      Me3Prompt p;
      p.failure = r.me3->error();
      if (me3 && me3->version && is_newer_version("0.13.0", *me3->version)) p.version = me3->version;
      dialogs.me3_prompt = std::move(p);
    }
  }
  // The launcher removed itself.
  if (r.close) {
    ctx.close();
    return;
  }
  // A move or an uninstall hands back the folder to look at again.
  if (r.reload_dir) {
    config.install_dir = *r.reload_dir;
    state = load_install_state(config.install_dir);
    check.pending.reset();
    refresh_drive_kind();
    load_seed_pool();
    status = r.status;
    start_job(job::CheckForUpdates{});
    return;
  }
  // The job's install state, with the player's choices made meanwhile.
  if (r.state) {
    const bool write = merged_state_needs_write(*r.state, state);
    state = merge_job_state(*r.state, state);
    if (write) (void)save_install_state(state, config.install_dir);
    load_seed_pool();
  }
  // Nothing left to do and "core" installed: the release record catches up.
  if (manifest) {
    const std::optional<std::string> version = manifest->version;
    if (catch_up_release(state, version, check.pending)) (void)save_install_state(state, config.install_dir);
  }
  // 9 to 11: the note and the dialogs the job asks for.
  if (r.status) status = r.status;
  if (r.launcher_error) {
    check.launcher_update_failed = true;
    dialogs.launcher_prompt = OtherLaunchersPrompt{{}, r.launcher_error};
  }
  if (r.lockers) dialogs.lockers_prompt = LockersPrompt{std::move(r.lockers->files), {}, r.lockers->verify};
  // A check the player asked for reports its outcome.
  if (announce) {
    std::optional<std::string> version;
    if (manifest) version = manifest->version;
    status = check_outcome_note(check.error, version, check.pending, has_core_component(state.components));
  }
  // The updated launcher takes over.
  if (r.relaunch) {
    platform::ChildOptions opts;
    opts.program = *r.relaunch;
    opts.detached = true;
    auto child = platform::spawn_child(opts);
    if (child) {
      ctx.close();
    } else {
      // The note names the program itself.
      status = relaunch_failed_note(child.error().text_after_naming(*r.relaunch), path_text(*r.relaunch));
    }
  }
}

}  // namespace orv::ui

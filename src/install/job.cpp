#include "install/job.h"

#include <algorithm>
#include <atomic>

#include "base/join.h"
#include "core/fetch.h"
#include "core/install_lock.h"
#include "install/holder_queries.h"
#include "install/installer.h"
#include "install/me3.h"
#include "install/relocate.h"
#include "install/self_update.h"
#include "install/uninstall.h"
#include "platform/thread.h"

namespace orv {

namespace {

StatusNote red(std::string text) { return StatusNote{std::move(text), note_colour::error}; }

bool any(const FilesInUse& f) { return !f.empty(); }

JobResult check_for_updates(JobInputs& in) {
  JobResult r;
  in.progress->start_phase("Looking for updates", "", 0);
  Result<Manifest> fetched = fetch_manifest(in.config.manifest_url, in.config.install_dir);
  if (fetched) {
    r.pending = verify_components(in.progress, in.config.install_dir, fetched->components, in.state.components);
  }
  r.manifest = std::move(fetched);
  return r;
}

JobResult update(JobInputs& in, bool verify) {
  JobResult r;
  if (!in.manifest) return r;
  const Manifest& m = *in.manifest;
  // One writer per install: while another launcher updates it, this job changes nothing;
  // nor when a move or an uninstall has ended since the window read the settings.
  Result<InstallLock> lock = lock_configured_install(in.config);
  if (!lock) {
    r.status = red(lock.error());
    return r;
  }
  // What is installed is read again under the lock: another launcher may have changed the
  // install since the window read it, and a record it no longer holds must not vouch for
  // files. The player's choices stay the window's copy (the window keeps them in any case).
  InstallState on_disk = load_install_state(in.config.install_dir);
  in.state.release = std::move(on_disk.release);
  in.state.profile = std::move(on_disk.profile);
  in.state.components = std::move(on_disk.components);
  Result<InstallFolder, FileError> folder = InstallFolder::open(in.config.install_dir);
  if (!folder) {
    r.status = red(folder.error().text());
    return r;
  }
  std::vector<std::string> kept;
  bool any_done = false;
  const std::vector<Component> ordered = sort_components_core_first(m.components);
  const ReleaseFiles release(in.config.install_dir, ordered);
  if (MaybeError refused = check_release_aliases(*folder, ordered, release, in.state)) {
    r.status = red(*refused);
    return r;
  }
  for (const Component& c : ordered) {
    Result<InstallOutcome> done =
        install_component(*folder, in.config.manifest_url, c, release, in.state, verify, in.progress);
    if (!done) {
      // The records of the components before it are kept.
      if (any_done) (void)save_install_state(in.state, in.config.install_dir);
      r.status = red(done.error());
      r.state = in.state;
      FilesInUse holders = holder_queries().who_has_files_open(in.config.install_dir);
      if (any(holders)) r.lockers = LockersFound{std::move(holders), verify};
      return r;
    }
    any_done = true;
    for (std::string& k : done->kept_edits) kept.push_back(std::move(k));
  }
  in.state.release = m.version;
  in.state.profile = m.profile;
  (void)save_install_state(in.state, in.config.install_dir);
  if (!kept.empty()) {
    r.status = StatusNote{
        "Updated. Kept your edits to " + join_texts(kept, ", ") + "; the new defaults are next to them as .new",
        note_colour::caveat};
  } else {
    r.status = StatusNote{"Orvandel " + m.version + " is ready.", note_colour::success};
  }
  r.pending = verify_components(in.progress, in.config.install_dir, m.components, in.state.components);
  r.state = in.state;
  return r;
}

JobResult update_launcher_job(JobInputs& in) {
  JobResult r;
  if (!in.manifest || !in.manifest->launcher) return r;
  Result<fs::path> done = update_launcher(*in.manifest->launcher, in.config.manifest_url, in.progress);
  if (done) {
    r.relaunch = done.value();
  } else {
    r.status = red(done.error());
    r.launcher_error = done.error();
  }
  return r;
}

JobResult install_me3_job(JobInputs& in) {
  JobResult r;
  r.me3 = install_me3(me3_pinned_url(), in.progress);
  return r;
}

StatusNote outcome_note(std::string text, bool warn) {
  return StatusNote{std::move(text), warn ? note_colour::caveat : note_colour::success};
}

JobResult relocate_job(JobInputs& in, const job::Relocate& j) {
  JobResult r;
  Result<RelocateOutcome> done = relocate_install(in.config, in.state, j.target, j.fresh, false, in.progress);
  if (!done) {
    r.status = red(done.error());
    return r;
  }
  r.status = outcome_note(done->message, done->warn);
  r.reload_dir = done->new_dir;
  return r;
}

JobResult uninstall_job(JobInputs& in, const job::Uninstall& j) {
  JobResult r;
  Result<UninstallOutcome> done = uninstall(in.config, in.state, j.purge_backups, j.remove_launcher, in.progress);
  if (!done) {
    r.status = red(done.error());
    return r;
  }
  r.status = outcome_note(done->message, done->warn);
  r.close = done->close;
  r.reload_dir = in.config.install_dir;
  return r;
}

}  // namespace

std::vector<Component> sort_components_core_first(std::vector<Component> components) {
  std::stable_sort(components.begin(), components.end(),
                   [](const Component& a, const Component& b) { return (a.id != "core") < (b.id != "core"); });
  return components;
}

std::vector<std::string> sort_component_names_core_first(std::vector<std::string> ids) {
  std::stable_sort(ids.begin(), ids.end(),
                   [](const std::string& a, const std::string& b) { return (a != "core") < (b != "core"); });
  return ids;
}

JobResult run_job(const Job& job, JobInputs inputs) {
  JobResult result = std::visit(
      [&](const auto& j) -> JobResult {
        using J = std::decay_t<decltype(j)>;
        if constexpr (std::is_same_v<J, job::CheckForUpdates>) return check_for_updates(inputs);
        else if constexpr (std::is_same_v<J, job::Update>) return update(inputs, j.verify);
        else if constexpr (std::is_same_v<J, job::UpdateLauncher>) return update_launcher_job(inputs);
        else if constexpr (std::is_same_v<J, job::Relocate>) return relocate_job(inputs, j);
        else if constexpr (std::is_same_v<J, job::Uninstall>) return uninstall_job(inputs, j);
        else return install_me3_job(inputs);
      },
      job);
  inputs.progress->clear();
  if (inputs.request_repaint) inputs.request_repaint();
  return result;
}

struct JobRunner::Worker {
  platform::Thread thread;
  std::atomic<bool> done{false};
  JobResult result;
};

JobRunner::~JobRunner() {
  if (worker_ && (*worker_)->thread.joinable()) (*worker_)->thread.join();
}

bool JobRunner::start(Job job, JobInputs inputs) {
  if (worker_) return false;
  auto w = std::make_shared<Worker>();
  Worker* raw = w.get();
  w->thread = platform::start_thread([raw, job = std::move(job), inputs = std::move(inputs)]() mutable {
    // The repaint comes after the result is marked ready, so the frame it wakes finds it.
    std::function<void()> repaint = std::move(inputs.request_repaint);
    inputs.request_repaint = nullptr;
    raw->result = run_job(job, std::move(inputs));
    raw->done.store(true, std::memory_order_release);
    if (repaint) repaint();
  });
  worker_ = std::move(w);
  return true;
}

std::optional<JobResult> JobRunner::take_finished() {
  if (!worker_ || !(*worker_)->done.load(std::memory_order_acquire)) return std::nullopt;
  return wait();
}

std::optional<JobResult> JobRunner::wait() {
  if (!worker_) return std::nullopt;
  std::shared_ptr<Worker> w = std::move(*worker_);
  worker_.reset();
  if (w->thread.joinable()) w->thread.join();
  return std::move(w->result);
}

}  // namespace orv

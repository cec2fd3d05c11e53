#pragma once
// Background jobs: the work that downloads, places or repairs install files runs on one
// worker thread at a time, on copies of the window's data, and hands back one JobResult.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"
#include "core/config.h"
#include "core/install_state.h"
#include "core/job_progress.h"
#include "core/locks.h"
#include "core/manifest.h"
#include "core/status_note.h"
#include "install/plan.h"

namespace orv {

namespace fs = std::filesystem;

namespace job {
struct CheckForUpdates {
  bool operator==(const CheckForUpdates&) const = default;
};
struct Update {
  bool verify = false;
  bool operator==(const Update&) const = default;
};
struct UpdateLauncher {
  bool operator==(const UpdateLauncher&) const = default;
};
struct InstallMe3 {
  bool operator==(const InstallMe3&) const = default;
};
// Moves the install to `target` (the window never asks for a copy on the same volume).
struct Relocate {
  fs::path target;
  bool fresh = false;  // start fresh there: nothing moves
  bool operator==(const Relocate&) const = default;
};
struct Uninstall {
  bool purge_backups = false;
  bool remove_launcher = false;
  bool operator==(const Uninstall&) const = default;
};
}  // namespace job

// One request.
using Job = std::variant<job::CheckForUpdates, job::Update, job::UpdateLauncher, job::InstallMe3, job::Relocate,
                         job::Uninstall>;

struct LockersFound {
  FilesInUse files;
  bool verify = false;
};

struct JobResult {
  std::optional<Pending> pending;
  std::optional<StatusNote> status;
  std::optional<InstallState> state;
  std::optional<fs::path> relaunch;
  std::optional<fs::path> reload_dir;
  std::optional<LockersFound> lockers;
  std::optional<std::string> launcher_error;
  std::optional<Result<Manifest>> manifest;
  std::optional<Result<fs::path>> me3;
  bool close = false;
};

// What the worker works on: its own copies, the shared progress record, and a way to ask
// the window for one repaint when it is done.
struct JobInputs {
  LauncherConfig config;
  InstallState state;
  std::optional<Manifest> manifest;
  JobProgressRef progress;
  std::function<void()> request_repaint;
};

// The worker's body. Always clears the progress label and asks for a repaint at the end.
JobResult run_job(const Job& job, JobInputs inputs);

// "core" first, the rest in their given order.
std::vector<Component> sort_components_core_first(std::vector<Component> components);
std::vector<std::string> sort_component_names_core_first(std::vector<std::string> ids);

// The one-worker rule: holds at most one running job; a request while one runs is dropped.
class JobRunner {
 public:
  JobRunner() = default;
  ~JobRunner();
  JobRunner(const JobRunner&) = delete;
  JobRunner& operator=(const JobRunner&) = delete;

  // False (and the job is dropped) while a worker is held.
  bool start(Job job, JobInputs inputs);
  bool busy() const { return worker_.has_value(); }
  // The finished job's result, joined; none while it still runs or when none was started.
  std::optional<JobResult> take_finished();
  // Waits for the held worker and returns its result.
  std::optional<JobResult> wait();

 private:
  struct Worker;
  std::optional<std::shared_ptr<Worker>> worker_;
};

}  // namespace orv

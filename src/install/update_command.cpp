#include "install/update_command.h"

#include <future>
#include <map>
#include <string_view>

#include "base/utf8.h"
#include "build_config.h"
#include "core/cli.h"
#include "core/fetch.h"
#include "core/install_lock.h"
#include "core/install_state.h"
#include "core/version.h"
#include "install/holder_queries.h"
#include "install/installer.h"
#include "install/job.h"
#include "install/self_update.h"

namespace orv {

namespace {

void print_stdout(const std::string& line) { print_out(line, false); }

}  // namespace

std::string quoted_list(const std::vector<std::string>& items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); i++) {
    if (i) out += ", ";
    out += '"';
    for (char c : items[i]) {
      if (c == '\\' || c == '"') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out + "]";
}

int run_update_command(const LauncherConfig& config, bool verify,
                       const std::function<void(const std::string&)>& print_fn) {
  auto print = [&](const std::string& text) {
    if (print_fn) print_fn(text + "\n");
    else print_stdout(text + "\n");
  };

  // The manifest comes (libcurl loaded, the answer read and parsed) while this thread
  // looks for programs holding install files, which only reads.
  std::future<Result<Manifest>> fetching =
      std::async(std::launch::async, [&config] { return fetch_manifest(config.manifest_url, config.install_dir); });
  FilesInUse holders = holder_queries().who_has_files_open(config.install_dir);
  Result<Manifest> fetched = fetching.get();
  if (!fetched) {
    print("error: " + fetched.error());
    return 1;
  }
  const Manifest& m = fetched.value();

  if (!holders.empty()) {
    print("error: close these first, they have Orvandel files open: " + holder_queries().lockers_text(holders));
    return 1;
  }

  // Only now is there work to guard: a run that stops before this has created nothing.
  // One writer per install: another launcher's run is never mixed with this one, a move or
  // an uninstall that ended while the manifest came leaves nothing here to write into, and
  // the state is read under the lock.
  Result<InstallLock> lock = lock_configured_install(config);
  if (!lock) {
    print("error: " + lock.error());
    return 1;
  }
  InstallState state = load_install_state(config.install_dir);

  JobProgressRef progress = new_job_progress();
  Result<InstallFolder, FileError> folder = InstallFolder::open(config.install_dir);
  if (!folder) {
    print("error: " + folder.error().text());
    return 1;
  }

  std::vector<std::string> ids;
  std::map<std::string_view, const Component*> by_id;  // the first component of each id
  for (const Component& c : m.components) {
    ids.push_back(c.id);
    by_id.emplace(c.id, &c);
  }
  const ReleaseFiles release(config.install_dir, m.components);
  if (MaybeError refused = check_release_aliases(*folder, m.components, release, state)) {
    print("error: " + *refused);
    return 1;
  }
  bool any_done = false;
  for (const std::string& id : sort_component_names_core_first(ids)) {
    const Component* c = by_id.at(id);
    Result<InstallOutcome> done = install_component(*folder, config.manifest_url, *c, release, state, verify, progress);
    if (!done) {
      // The records of the components before it are kept.
      if (any_done) (void)save_install_state(state, config.install_dir);
      print("error: " + id + ": " + done.error());
      return 1;
    }
    any_done = true;
    print(id + ": " + std::to_string(done->files_placed) +
          " files updated, kept edits: " + quoted_list(done->kept_edits));
  }

  state.release = m.version;
  state.profile = m.profile;

  if (m.launcher && is_newer_version(m.launcher->version, ORVANDEL_VERSION)) {
    Result<fs::path> replaced = update_launcher(*m.launcher, config.manifest_url, progress);
    if (!replaced) {
      print("error: launcher update: " + replaced.error());
      return 1;
    }
    print("launcher updated to " + m.launcher->version + " (takes effect next start)");
  }

  (void)save_install_state(state, config.install_dir);
  print(m.name + " " + m.version + " installed in " + path_text(config.install_dir));
  return 0;
}

}  // namespace orv

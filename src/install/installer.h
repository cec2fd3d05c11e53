#pragma once
// Bringing one component of the release into the install folder.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/install_state.h"
#include "core/job_progress.h"
#include "core/manifest.h"
#include "core/release_files.h"
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;

struct InstallOutcome {
  std::vector<std::string> kept_edits;  // configuration files left as the player edited them
  std::uint64_t files_placed = 0;
};

// The install folder as an update changes it, opened once for all the components of a run:
// the tree every change goes through, and whether staging may hold what an interrupted run
// left (when it held nothing as the run began, a component with nothing to fetch has
// nothing there to clear, and one that fetches clears its own).
class InstallFolder {
 public:
  // Opens the folder the settings name, creating it when missing.
  static Result<InstallFolder, FileError> open(const fs::path& install_dir);

  const fs::path& path() const { return path_; }
  const platform::OwnedTree& tree() const { return tree_; }
  bool staging_may_hold_leftovers() const { return leftovers_; }
  // From a component's staging on, the run's own failures may leave files there too.
  void staging_used() { leftovers_ = true; }

 private:
  InstallFolder(fs::path path, platform::OwnedTree tree, bool leftovers)
      : path_(std::move(path)), tree_(std::move(tree)), leftovers_(leftovers) {}
  fs::path path_;
  platform::OwnedTree tree_;
  bool leftovers_;
};

// Fetches what the component needs (one file at a time or through its archives),
// checks every digest, places the files, keeps edited configuration files (new default
// beside them as ".new"), deletes dropped files, re-links aliases and records the
// component in `state`. The state is written at once when the component changed the
// install; otherwise its record waits for the next write, which the caller makes when
// its run ends (whether it succeeded or not). Nothing is rolled back on an error. Every
// change is made through the install folder's tree: a link anywhere below it, the
// install's own folders included, is never followed.
Result<InstallOutcome> install_component(InstallFolder& install, const std::string& manifest_url,
                                         const Component& component, InstallState& state, bool verify,
                                         const JobProgressRef& progress);
// The same for one component alone.
Result<InstallOutcome> install_component(const fs::path& install_dir, const std::string& manifest_url,
                                         const Component& component, InstallState& state, bool verify,
                                         const JobProgressRef& progress);
// The same with the files of the whole release gathered (ReleaseFiles over its
// components): a file that another component's entry places is that entry's, a file any
// entry lists as a configuration file keeps the player's edits, and a file any component
// lists is never deleted as dropped. The forms without it gather the component alone.
Result<InstallOutcome> install_component(InstallFolder& install, const std::string& manifest_url,
                                         const Component& component, const ReleaseFiles& release, InstallState& state,
                                         bool verify, const JobProgressRef& progress);

// Whether every alias of the release may be made, asked before its first component is
// installed so that a refused release writes nothing. An alias's `to` may name only a path
// inside the install that no entry of the release lists, that is none of the launcher's
// own names (the save backups, the state, the launcher's files), and where nothing stands
// but the alias already made or bytes the release placed; the error names the first alias
// that breaks this. install_component asks it of its own component's aliases too.
MaybeError check_release_aliases(const InstallFolder& install, const std::vector<Component>& components,
                                 const ReleaseFiles& release, const InstallState& state);

// Places `source` of `from_tree` at `destination` of `to_tree` (its folders created first):
// a rename, else a copy, retried while another program holds the destination. `shown` is
// the name used in messages.
MaybeError replace_with_retry(const platform::OwnedTree& from_tree, const fs::path& source,
                              const platform::OwnedTree& to_tree, const fs::path& destination,
                              const std::string& shown);

// The operating-system seams of replace_with_retry, so tests can stand in for a program
// that holds a file open. Each attempt of rename and copy is one: the waits are the seam's.
struct ReplaceOps {
  using Move = std::function<MaybeFileError(const platform::OwnedTree& from_tree, const fs::path& from,
                                            const platform::OwnedTree& to_tree, const fs::path& to)>;
  Move rename;
  Move copy;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::vector<std::string>(const fs::path&)> holders;  // descriptions of programs holding a file
};
ReplaceOps real_replace_ops();
MaybeError replace_with_retry(const platform::OwnedTree& from_tree, const fs::path& source,
                              const platform::OwnedTree& to_tree, const fs::path& destination, const std::string& shown,
                              const ReplaceOps& ops);

// Creates every missing alias as a hard link (a copy when linking fails). Failures are ignored.
void apply_aliases(const fs::path& install_dir, const std::vector<Alias>& aliases);

// The install's own folders.
fs::path orvandel_dir(const fs::path& install_dir);
fs::path staging_root(const fs::path& install_dir);
fs::path downloads_dir(const fs::path& install_dir);

}  // namespace orv

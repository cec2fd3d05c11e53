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
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;

struct InstallOutcome {
  std::vector<std::string> kept_edits;  // configuration files left as the player edited them
  std::uint64_t files_placed = 0;
};

// Fetches what the component needs (one file at a time or through its archives),
// checks every digest, places the files, keeps edited configuration files (new default
// beside them as ".new"), deletes dropped files, re-links aliases and records the
// component in `state`. The state is written at once when the component changed the
// install; otherwise its record waits for the next write, which the caller makes when
// its run ends (whether it succeeded or not). Nothing is rolled back on an error. Every
// change is made through a tree opened on `install_dir`: a link anywhere below it, the
// install's own folders included, is never followed.
Result<InstallOutcome> install_component(const fs::path& install_dir, const std::string& manifest_url,
                                         const Component& component, InstallState& state, bool verify,
                                         const JobProgressRef& progress);

// Places `source` at `destination`, both relative to `tree` (its folders created first): a
// rename, else a copy, retried while another program holds the destination. `shown` is the
// name used in messages.
MaybeError replace_with_retry(const platform::OwnedTree& tree, const fs::path& source, const fs::path& destination,
                              const std::string& shown);

// The operating-system seams of replace_with_retry, so tests can stand in for a program
// that holds a file open. Each attempt of rename and copy is one: the waits are the seam's.
struct ReplaceOps {
  using Move = std::function<MaybeFileError(const platform::OwnedTree&, const fs::path&, const fs::path&)>;
  Move rename;
  Move copy;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::vector<std::string>(const fs::path&)> holders;  // descriptions of programs holding a file
};
ReplaceOps real_replace_ops();
MaybeError replace_with_retry(const platform::OwnedTree& tree, const fs::path& source, const fs::path& destination,
                              const std::string& shown, const ReplaceOps& ops);

// Creates every missing alias as a hard link (a copy when linking fails). Failures are ignored.
void apply_aliases(const fs::path& install_dir, const std::vector<Alias>& aliases);

// The install's own folders.
fs::path orvandel_dir(const fs::path& install_dir);
fs::path staging_root(const fs::path& install_dir);
fs::path downloads_dir(const fs::path& install_dir);

}  // namespace orv

#pragma once
// Replacing the launcher's own executable with a newer release. The new file is downloaded
// beside it and takes its name by one rename where the system lets a file replace a running
// executable. Windows only lets a running executable be renamed, so there the running one
// moves to a free ".old" name first and the download takes its place after; every step that
// fails puts the old executable back, and a run stopped between the two renames is finished
// by the next start of any copy in the folder (finish_launcher_update). The names are those
// of the launcher's one list (core/own_names.h), whichever of them the launcher runs under.
// Every name is created, renamed and removed in the launcher's folder itself
// (platform/owned_tree.h), never through a link.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/files.h"
#include "base/result.h"
#include "core/job_progress.h"
#include "core/manifest.h"
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;

// Returns the executable to start (the same path, now holding the new launcher).
Result<fs::path> update_launcher(const LauncherRelease& release, const std::string& manifest_url,
                                 const JobProgressRef& progress);

fs::path launcher_download_name(const fs::path& exe);
// The record of a verified download: its name with LAUNCHER_DOWNLOAD_DIGEST_SUFFIX added.
fs::path launcher_download_record(const fs::path& exe);
// The launcher's own executable for a copy of it running as `running`: in the same folder,
// under the name launcher_file_name gives ("orvandel.exe" for "orvandel.exe.old").
fs::path launcher_exe_for(const fs::path& running);
std::vector<fs::path> old_exe_names(const fs::path& exe);
bool folder_write_test(const fs::path& folder);

struct LauncherReplaceFailure {
  fs::path path;  // the file that could not be moved or removed
  std::error_code error;
  std::optional<fs::path> left_as;  // where the old launcher stayed when it could not be put back
};
std::string launcher_replace_error(const fs::path& exe, const LauncherReplaceFailure& failure,
                                   const std::vector<std::string>& holders, bool folder_writable);

// An update stopped between its two renames, finished by a copy of the launcher running as
// `running` (the moved-aside one included): when nothing is under the launcher's name and the
// download there holds the digest its record names, the download takes the name. True when it
// did.
bool finish_launcher_update(const fs::path& running);

// Deletes what an earlier update left beside the launcher; true when nothing is left.
bool cleanup_old_launchers(const fs::path& exe);
// Retries the clean-up after 2, 5 and 15 s (the waits can be given for tests).
void cleanup_old_exe_thread(const fs::path& exe,
                            std::vector<std::chrono::milliseconds> waits = {
                                std::chrono::seconds(2), std::chrono::seconds(5), std::chrono::seconds(15)});
// Starts cleanup_old_exe_thread on a detached thread.
void start_cleanup_old_exe_thread(const fs::path& exe);

// The manifest gives the launcher no size, so its download is bounded by this one: many
// times the launcher's own size, and far below what would fill a disk.
constexpr std::uint64_t LAUNCHER_DOWNLOAD_LIMIT = std::uint64_t{256} << 20;

// The operating-system seams of the replacement, so tests can stand in for files that
// another process keeps busy. Each acts on names in the launcher folder's tree; a rename is
// one attempt (the update keeps its own waits), a rename or a copy takes the place of a file
// already under the target name.
struct SelfUpdateOps {
  std::uint64_t download_limit = LAUNCHER_DOWNLOAD_LIMIT;
  // The download takes the running executable's name by one rename (else the running one is
  // moved aside first); the system's answer in the real ones.
  bool replace_in_place = true;
  std::function<MaybeFileError(const platform::OwnedTree&, const fs::path&, const fs::path&)> rename;
  std::function<MaybeFileError(const platform::OwnedTree&, const fs::path&)> remove;
  std::function<MaybeFileError(const platform::OwnedTree&, const fs::path&, const fs::path&)> copy;
  std::function<void(std::chrono::milliseconds)> sleep;
  std::function<std::vector<std::string>(const fs::path&)> holders;  // other programs holding a file
};
SelfUpdateOps real_self_update_ops();
// `running` is the running executable's path; the executable replaced is launcher_exe_for's.
Result<fs::path> update_launcher_at(const fs::path& running, const LauncherRelease& release,
                                    const std::string& manifest_url, const JobProgressRef& progress,
                                    const SelfUpdateOps& ops);

}  // namespace orv

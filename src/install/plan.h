#pragma once
// Which files of a component need work, and what fetching them costs.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/install_state.h"
#include "core/job_progress.h"
#include "core/manifest.h"
#include "core/release_files.h"

namespace orv {

namespace fs = std::filesystem;

// Files needing work and bytes to download.
using Pending = std::pair<std::uint64_t, std::uint64_t>;

// Walks `files` from index `start` and returns the index of the next entry that needs
// work, or none past the end. A configuration file is judged only by the record and its
// presence; other files by presence, size and, unless the record vouches for them (and
// `verify` is off), their SHA-256.
std::optional<std::size_t> find_file_needing_repair(const fs::path& install_dir, const std::vector<FileEntry>& files,
                                                    const InstalledComponent* record, bool verify,
                                                    const JobProgressRef& progress, std::size_t start);

// Every entry that needs work, in the manifest's order. `release` has gathered `files`
// with the release's other components (a list it has not is judged on its own): an entry
// whose file another entry places is that entry's to judge, and a file some entry lists
// as a configuration file is judged as one.
std::vector<const FileEntry*> files_needing_work(const fs::path& install_dir, const std::vector<FileEntry>& files,
                                                 const ReleaseFiles& release, const InstalledComponent* record,
                                                 bool verify, const JobProgressRef& progress);
// The same for a list of entries on its own.
std::vector<const FileEntry*> files_needing_work(const fs::path& install_dir, const std::vector<FileEntry>& files,
                                                 const InstalledComponent* record, bool verify,
                                                 const JobProgressRef& progress);

std::uint64_t component_download_size(const std::vector<const FileEntry*>& needs, const Component& component);

// Every component checked with the release's files gathered across them all.
Pending verify_components(const JobProgressRef& progress, const fs::path& install_dir,
                          const std::vector<Component>& components,
                          const std::map<std::string, InstalledComponent>& installed);

bool has_core_component(const std::map<std::string, InstalledComponent>& installed);

}  // namespace orv

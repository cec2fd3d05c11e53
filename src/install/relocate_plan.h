#pragma once
// Working out a move of the install before anything changes: where it goes, which
// top-level files and folders of the install folder belong to the mod, how many bytes
// that is, whether the target is acceptable, whether it lies on the same volume and how
// much room it has. Nothing here writes to disk.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/install_state.h"
#include "core/manifest.h"
#include "core/own_names.h"

namespace orv {

namespace fs = std::filesystem;

struct PlannedFile {
  fs::path path;  // relative to the install folder
  std::uint64_t size = 0;
  bool operator==(const PlannedFile&) const = default;
};

// A branch of the tree that could not be read, so it is not in the lists. A copy would
// leave it behind and then delete it with the old entries, so the copy refuses to start.
struct UnreadableBranch {
  fs::path path;  // relative to the install folder
  std::string why;
  bool operator==(const UnreadableBranch&) const = default;
};

struct MovePlan {
  bool free_known = false;       // the free space of the target's volume could be read
  std::uint64_t free_bytes = 0;  // bytes free to the current user there (0 when unknown)
  fs::path install_dir;
  fs::path target;
  std::vector<std::string> entries;  // the install's top-level names
  std::vector<PlannedFile> files;    // every file (and link) under the entries
  std::vector<fs::path> folders;     // every folder under the entries, each before its contents
  std::optional<std::string> error;  // why the move cannot go ahead
  std::uint64_t total_bytes = 0;
  bool same_volume = false;
  std::vector<UnreadableBranch> unreadable;
};

// The window's change-location dialog: the plan for the chosen target, what starting
// fresh would download, and whether the target itself is acceptable (name clashes aside).
struct RelocatePrompt {
  MovePlan plan;
  bool release_known = false;
  std::uint64_t release_bytes = 0;
  std::optional<std::string> target_error;
};

// The folder inside the new place that a copy fills before its entries move into place.
inline constexpr auto MOVE_STAGING_NAME = own::MOVE_STAGING_FOLDER;

// The fixed names of an install, in the order they are considered.
inline constexpr const char* INSTALL_FIXED_ENTRIES[] = {own::STATE_FOLDER, "mod", own::NATIVES_FOLDER,
                                                        own::SAVE_BACKUPS_FOLDER, own::CUSTOM_SAVE_PROFILE};

// The folder the install is to occupy when the player picks `chosen`: the folder itself
// when it cannot be listed, is empty, already holds an install or is the launcher's
// folder; otherwise its "Orvandel" sub-folder.
fs::path relocation_target(const fs::path& chosen, const fs::path& launcher_dir);

// The path of one top-level entry inside a folder, or none when the name could leave the
// folder (a drive, "..", a stream name, a separator). The install's own ".orvandel" is
// the one name that join_inside keeps out and that is joined here as it stands.
std::optional<fs::path> entry_path(const fs::path& folder, std::string_view name);

// The existing top-level names of the install folder that belong to the mod, sorted by
// lower-cased name, without the running launcher and what a self-update left of it.
std::vector<std::string> install_entries(const fs::path& install_dir, const InstallState& state,
                                         const std::optional<fs::path>& exe);

std::optional<std::string> check_relocation_target(const fs::path& install_dir, const fs::path& target,
                                                   const std::vector<std::string>& entries);

MovePlan plan_relocation(const fs::path& install_dir, const fs::path& target, const InstallState& state,
                         const std::optional<fs::path>& exe);

// Adds `relative` and everything under it to the lists, never following a link; the
// download leftovers in .orvandel/staging and .orvandel/downloads and the install's lock
// file .orvandel/lock are passed over.
// Branches that cannot be read go to `unreadable` when it is given.
void collect_tree(const fs::path& install_dir, const fs::path& relative, std::vector<PlannedFile>& files,
                  std::vector<fs::path>& folders, std::vector<UnreadableBranch>* unreadable = nullptr);

std::uint64_t install_size(const fs::path& install_dir, const std::vector<std::string>& entries);

// The lower-cased volume root of the path's nearest existing folder.
std::optional<std::string> volume_of(const fs::path& path);
std::optional<fs::path> nearest_existing_ancestor(const fs::path& path);
bool same_path(const fs::path& a, const fs::path& b);

// Every file of every component of the release: what starting fresh downloads.
std::uint64_t release_size(const Manifest& manifest);

// What the change-location dialog shows for a chosen folder.
RelocatePrompt preview_relocation(const fs::path& install_dir, const fs::path& launcher_dir, const fs::path& chosen,
                                  const InstallState& state, const std::optional<fs::path>& exe,
                                  const std::optional<Manifest>& manifest);

}  // namespace orv

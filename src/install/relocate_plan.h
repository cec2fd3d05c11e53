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

}  // namespace orv

#pragma once
// Mod Engine 3, the outside mod loader that starts the game: finding a copy, asking its
// version, and installing the pinned release into the launcher's data folder.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "core/config.h"
#include "core/job_progress.h"

namespace orv {

namespace fs = std::filesystem;

inline constexpr const char* ME3_PINNED_VERSION = "0.13.0";
inline constexpr std::uint64_t ME3_PINNED_SIZE = 7402971;
// The pinned release's address and digest are build settings.
std::string me3_pinned_url();
std::string me3_pinned_sha256();

struct Me3Info {
  fs::path exe;
  std::optional<std::string> version;
  bool operator==(const Me3Info&) const = default;
};

std::optional<fs::path> find_me3();
std::optional<std::string> me3_version(const fs::path& exe);
// The version word in `--version` output: the first token that starts with a digit once
// its leading "v" characters are dropped.
std::optional<std::string> parse_me3_version(std::string_view output);
std::optional<Me3Info> detect_me3();

std::optional<fs::path> managed_me3_dir();
std::optional<fs::path> managed_me3_exe();
bool me3_files_present(const fs::path& folder);

Result<fs::path> install_me3(const std::string& url, const JobProgressRef& progress);
// The same with the expected digest given, for callers that install another build.
Result<fs::path> install_me3(const std::string& url, const std::string& sha256, const JobProgressRef& progress);

// An archive entry's name made safe: "." parts dropped, ".." folded; none for a name
// with a NUL, a drive or other prefix, a root, or a ".." that climbs above the top.
std::optional<std::string> simplify_archive_path(std::string_view name);

}  // namespace orv

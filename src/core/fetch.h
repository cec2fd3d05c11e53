#pragma once
// Fetching the release manifest from the mod's server.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/manifest.h"

namespace orv {

namespace fs = std::filesystem;

inline constexpr std::uint64_t MANIFEST_BODY_LIMIT = 10 * 1024 * 1024;

// The manifest address with the cache-busting query "t={seconds}" joined by '&' when
// the address already holds a '?', else by '?'.
std::string manifest_request_url(std::string_view manifest_url, std::uint64_t seconds);

// GET of the manifest (a fresh `t` every second, so no cache serves an old one), read
// whole up to 10 MiB, parsed, and refused when its format is newer than this launcher
// reads, or when its profile is no path join_inside joins under `install_dir` (the state
// records it as a name of the install, which a move takes along and an uninstall removes).
// Errors: "could not reach the release server: {}", "release manifest is invalid: {}",
// "this release needs a newer launcher (manifest format {})".
Result<Manifest> fetch_manifest(std::string_view manifest_url, const fs::path& install_dir);

}  // namespace orv

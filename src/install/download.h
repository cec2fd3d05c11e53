#pragma once
// Downloads checked by SHA-256, and the digests of files on disk.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "core/job_progress.h"
#include "platform/http.h"
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;

// What a download's body must come to: exactly the size the release declares for its file,
// or at most a bound where it declares none (the launcher's executable).
struct BodySize {
  std::uint64_t bytes = 0;
  bool exact = true;
  static BodySize exactly(std::uint64_t n) { return {n, true}; }
  static BodySize at_most(std::uint64_t n) { return {n, false}; }
};

// Streams the answer of a GET into `relative` of `tree` (its folders created first), hashing
// it on the way, and keeps the file only when its digest equals `expected_sha256`
// (ASCII case ignored); otherwise the error is "{url}: checksum mismatch, download
// corrupted". A body longer than `size` allows ends the download as soon as it passes it,
// and one that ends short of an exact size fails at its end, with that same error: it is not
// the release's file, and a file shorter than the release says would be found wanting
// (and fetched again) by every later check. Whatever
// ends a download early, the file it wrote is deleted. Only adds to the progress
// record's `done` (while it has a label); the caller sets label, detail and total.
// The destination is a name of the program's own (a staged file, a download): what held it
// (a leftover, a link) goes as a name and the file is created new under it.
MaybeError download_file(const std::string& url, const platform::OwnedTree& tree, const fs::path& relative,
                         std::string_view expected_sha256, std::optional<BodySize> size,
                         const JobProgressRef& progress);
// The same through a client of other settings (the downloads' own: client_settings of
// RequestKind::Download).
MaybeError download_file(const platform::HttpSettings& settings, const std::string& url,
                         const platform::OwnedTree& tree, const fs::path& relative, std::string_view expected_sha256,
                         std::optional<BodySize> size, const JobProgressRef& progress);
// The same into `destination`, whose folder the caller trusts as it is named (created when
// missing).
MaybeError download_file(const std::string& url, const fs::path& destination, std::string_view expected_sha256,
                         std::optional<BodySize> size, const JobProgressRef& progress);
MaybeError download_file(const platform::HttpSettings& settings, const std::string& url, const fs::path& destination,
                         std::string_view expected_sha256, std::optional<BodySize> size,
                         const JobProgressRef& progress);

// Creates `relative` of `tree` new under its own name (not one beside it: in staging another
// file of the release may carry any suffix), for a file of the program's own that is
// checked before anything relies on it. What holds the name (a leftover, a link) goes as a
// name first, so nothing there is ever written through.
Result<platform::TreeFile, FileError> create_own_file(const platform::OwnedTree& tree, const fs::path& relative);

// The pieces in which sha256_file reads a file.
inline constexpr std::size_t DIGEST_PIECE_SIZE = 1024 * 1024;

// The SHA-256 of the file `relative` of `tree` as 64 lower-case hex characters, read through
// the gateway (OwnedTree::read_pieces: never through a link, never a pipe or a device); the
// error is the reason alone, for the caller to place in its own message.
Result<std::string> sha256_file(const platform::OwnedTree& tree, const fs::path& relative);

// The address with "v=" and the digest's first 16 characters added as a query, joined
// by '&' when the address already holds a '?'.
std::string with_cache_buster(std::string_view url, std::string_view digest);

}  // namespace orv

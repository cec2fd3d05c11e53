#pragma once
// File operations the installer needs beyond std::filesystem: replacing renames, copies
// over a file that may be in use, hard links, file times, and telling "in use" errors
// apart from the rest. Every error is the operating system's own code.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace orv::platform {

namespace fs = std::filesystem;

// Renames `from` onto `to`, replacing a file already there.
std::error_code rename_replace(const fs::path& from, const fs::path& to);
// Copies the bytes of `from` over `to` (created or truncated) and flushes them to disk.
std::error_code copy_file_over(const fs::path& from, const fs::path& to);
// Reads a whole file in pieces, handing each to `piece` as it arrives. The error is the
// system's own code (a sharing or lock violation on Windows, a folder in the file's
// place, a disk error part-way); the pieces before it have been handed over.
std::error_code read_file_pieces(const fs::path& file, const std::function<void(const char*, std::size_t)>& piece);
// Creates `link` as a hard link to the existing file `target`.
std::error_code create_hard_link(const fs::path& target, const fs::path& link);
// Deletes one file.
std::error_code remove_file(const fs::path& file);
// Gives `to` the permission bits of `from` (the executable bits included); Windows keeps
// no such bits on a file, so there it does nothing.
std::error_code copy_permissions(const fs::path& from, const fs::path& to);

// True where the file system takes two names differing only in letter case for the same
// file (Windows), false where they are two files.
bool file_names_ignore_case();

// The full long-name form of an existing path that may go through short (8.3) names,
// such as "ORVAND~1" for ".orvandel" on Windows; none when the path does not exist or the
// system has no short names.
std::optional<fs::path> long_path_of(const fs::path& path);

// True for errors that mean another program holds the file: access denied, sharing and
// lock violations on Windows; EACCES, EPERM, EBUSY and ETXTBSY elsewhere.
bool is_in_use_error(const std::error_code& ec);
// True when the code comes from the operating system (not a library of ours).
bool is_os_error(const std::error_code& ec);
// The operating system's text for an error.
std::string os_error_text(const std::error_code& ec);
// The error codes is_in_use_error accepts, for callers that have to fabricate one.
std::error_code access_denied_error();

// Last-write time and the current time, in 100-nanosecond steps since 1601-01-01 UTC.
std::optional<std::uint64_t> file_write_time(const fs::path& file);
std::uint64_t system_time_now();
// The current time as precisely as the system keeps it (same units).
std::uint64_t system_time_precise();
// Sets a file's last-write time (same units).
std::error_code set_file_write_time(const fs::path& file, std::uint64_t time);

// Splits a PATH-style list the way the system does (';' on Windows, ':' elsewhere);
// empty entries are dropped.
std::vector<fs::path> split_search_path(std::string_view list);

}  // namespace orv::platform

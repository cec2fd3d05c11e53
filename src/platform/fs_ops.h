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
#include <unordered_map>
#include <vector>

#include "platform/file_tree.h"

namespace orv::platform {

namespace fs = std::filesystem;

// The attributes a Windows file is given before it is replaced (renamed or copied over),
// which the system refuses while it carries the read-only mark: the same without that
// mark. None when nothing stands in the way, and for a folder, whose read-only mark
// means something else (a customised folder) and stops no replacement.
std::optional<std::uint32_t> windows_attributes_for_replacing(std::uint32_t attributes);

// Reads a whole file in pieces, handing each to `piece` as it arrives. The error is the
// system's own code (a sharing or lock violation on Windows, a folder in the file's
// place, a disk error part-way); the pieces before it have been handed over.
std::error_code read_file_pieces(const fs::path& file, const std::function<void(const char*, std::size_t)>& piece);

// True where the file system takes two names differing only in letter case for the same
// file (Windows), false where they are two files.
bool file_names_ignore_case();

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

// FolderEntry: file_tree.h.
// The entries of a folder, without "." and ".."; none when it cannot be listed.
std::optional<std::vector<FolderEntry>> list_folder(const fs::path& folder);

// The metadata of many files below one folder: where the system allows, each is asked
// by its name in its own folder, opened once for all the files in it, so no path is
// walked again per file.
class FolderStats {
 public:
  explicit FolderStats(const fs::path& folder);
  ~FolderStats();
  FolderStats(const FolderStats&) = delete;
  FolderStats& operator=(const FolderStats&) = delete;

  // As std::filesystem::file_size of `file` (links followed): the size of a regular file;
  // none for anything else or when it cannot be asked.
  std::optional<std::uint64_t> regular_file_size(const fs::path& file) const;
  // As std::filesystem::exists of `file` (links followed); false when it cannot be asked.
  bool exists(const fs::path& file) const;
  // The same of a file named by its path below the folder (its parts joined by the
  // system's separator, UTF-8), without a path built for it.
  std::optional<std::uint64_t> regular_file_size_below(const std::string& relative) const;
  bool exists_below(const std::string& relative) const;

 private:
  // Whether `file` could be asked; its size, and whether it is a regular file.
  bool ask(const fs::path& file, std::uint64_t& size, bool& regular) const;
  bool ask_below(const char* relative, std::uint64_t& size, bool& regular) const;
  // The folder's handle on Linux (-1 elsewhere), and handles of folders below it.
  int folder_handle(std::string_view below) const;
  fs::path folder_;
  int handle_ = -1;
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  mutable std::unordered_map<std::string, int, NameHash, std::equal_to<>> below_;
};

// Splits a PATH-style list the way the system does (';' on Windows, ':' elsewhere);
// empty entries are dropped.
std::vector<fs::path> split_search_path(std::string_view list);

}  // namespace orv::platform

#pragma once
// Writing the program's own files: each is written whole under a temporary name beside its
// target and renamed over it, so a reader finds the old file or the new one, never a part
// of either. A file of a fixed name is always created new, never opened through whatever
// is already there (a leftover, a link someone left under that name): what is in the way
// is replaced, as a name, by a rename. Errors are in the system's own words.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>

#include "base/files.h"
#include "base/result.h"

namespace orv::platform {

namespace fs = std::filesystem;

// Renames `from` over `to` (replacing a file there), trying again after each of
// IN_USE_WAITS while the error says another program holds one of them.
std::error_code rename_retrying(const fs::path& from, const fs::path& to);

// Creates `path` as a new file holding `bytes`, flushed to the disk (exclusive creation,
// never through a final link; CREATE_NEW on Windows). When the name is taken, the file
// is made beside it under a free name and renamed over it.
std::error_code create_file_new(const fs::path& path, std::string_view bytes);

// Writes `bytes` to `target` + `suffix` (created new as above), then renames it over
// `target` with rename_retrying. The new file keeps the permission bits of the file it
// replaces. The error names the one of the two paths that failed and the system's text;
// `target` is then untouched and the temporary gone. In a folder of the player's the
// suffix is one no file of theirs would carry.
MaybeFileError write_file_atomic(const fs::path& target, std::string_view bytes, std::string_view suffix = ".tmp");

// A file of the program's own written a piece at a time (a download): created new, never
// opened through what holds its name (a leftover, or a link someone left there, is
// removed first, as a name), and not flushed to the disk, since what is written is checked
// before anything relies on it. Errors are the system's.
class NewFile {
 public:
  static Result<NewFile, std::error_code> create(const fs::path& path);
  NewFile(NewFile&&) noexcept;
  NewFile& operator=(NewFile&&) noexcept;
  ~NewFile();  // closes the file when close() has not

  std::error_code write(const char* data, std::size_t size);
  std::error_code close();

  struct Impl;
  // Each system's: closes the file.
  struct ImplDeleter {
    void operator()(Impl* impl) const;
  };

 private:
  explicit NewFile(Impl* impl);  // takes it over
  // Each system's: the file created new, or none and the error (the name taken included).
  static Impl* open_new(const fs::path& path, std::error_code& ec);
  std::unique_ptr<Impl, ImplDeleter> impl_;
};

// Creates the folder `path` (and its missing parents) unless it is there; fails when
// something else holds the name, a link to a folder included: a folder of the program's
// own is never reached through a link someone left there.
std::error_code create_own_folder(const fs::path& path);

// Creates `path` new and writes `bytes` to it; the error of the creation when the name
// is taken (the one step each system does its own way).
std::error_code write_new_file(const fs::path& path, std::string_view bytes);
// The system's error for a link, or another entry that is not a folder, where a folder of
// the program's own belongs.
std::error_code not_own_folder_error(bool is_link);

}  // namespace orv::platform

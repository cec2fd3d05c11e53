#pragma once
// A file of the program's own written a piece at a time by its path. A file of a fixed name is
// always created new, never opened through whatever is already there (a leftover, a link
// someone left under that name). Errors are in the system's own words.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <system_error>

#include "base/result.h"

namespace orv::platform {

namespace fs = std::filesystem;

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
  // Each system's: removes what holds the name, as a name (a link, never what it leads to).
  static std::error_code remove_name(const fs::path& path);
  std::unique_ptr<Impl, ImplDeleter> impl_;
};

}  // namespace orv::platform

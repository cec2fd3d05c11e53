#pragma once
// Reading a file that another program may still be writing, rotating or deleting: on
// Windows it is opened sharing read, write and delete. Errors are the system's own text.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>

#include "base/result.h"

namespace orv::platform {

class SharedReadFile {
 public:
  // The error is the system's text alone (the caller names the path).
  static Result<SharedReadFile> open(const std::filesystem::path& path);
  SharedReadFile(SharedReadFile&&) noexcept;
  SharedReadFile& operator=(SharedReadFile&&) noexcept;
  ~SharedReadFile();

  Result<std::uint64_t> size();
  MaybeError seek(std::uint64_t offset);  // from the start
  // Up to buffer.size() bytes; 0 at the end. An interrupted read is retried.
  Result<std::size_t> read(std::span<char> buffer);
  // Up to buffer.size() bytes from `offset`, leaving no position behind that another
  // read_at depends on: several threads may read one file this way at once.
  Result<std::size_t> read_at(std::uint64_t offset, std::span<char> buffer) const;

  struct Impl;
  // Each system's: closes the file.
  struct ImplDeleter {
    void operator()(Impl* impl) const;
  };

 private:
  explicit SharedReadFile(Impl* impl);  // takes it over
  std::unique_ptr<Impl, ImplDeleter> impl_;
};

}  // namespace orv::platform

#pragma once
// Writing ZIP archives with minizip: in memory (the logs and crash archives) or to a file
// (the bug report). Entries carry no real time: each is dated 1980-01-01 00:00.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"

namespace orv {

enum class ZipMethod { Deflate, Stored };

class ZipWriter {
 public:
  // An archive built in memory; bytes() gives it once finished.
  static ZipWriter in_memory();
  // An archive written to `path` (created or truncated); the error is "{path}: {system error}".
  static Result<ZipWriter> create_file(const std::filesystem::path& path);

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();  // an unfinished archive is closed as it is

  // Starts an entry (closing the one before); `zip64` marks an entry that may pass 4 GiB.
  MaybeError begin_entry(std::string_view name, ZipMethod method = ZipMethod::Deflate, bool zip64 = false);
  MaybeError write(std::string_view bytes);
  // Starts an entry, writes `bytes` and closes it.
  MaybeError add(std::string_view name, std::string_view bytes, ZipMethod method = ZipMethod::Deflate);
  // Closes the last entry, writes the central directory and closes the archive.
  MaybeError finish();
  // The finished in-memory archive.
  const std::string& bytes() const;
  std::string take_bytes();

  struct Impl;

 private:
  explicit ZipWriter(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv

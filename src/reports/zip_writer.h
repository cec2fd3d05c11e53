#pragma once
// Writing ZIP archives with minizip: in memory (the logs and crash archives) or to a file
// of a tree (the bug report). Entries carry no real time: each is dated 1980-01-01 00:00.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/owned_tree.h"

namespace orv {

enum class ZipMethod { Deflate, Stored };

class ZipWriter {
 public:
  // An archive built in memory; bytes() gives it once finished.
  static ZipWriter in_memory();
  // An archive written to `relative` in `tree`: created new under `relative` + `suffix`
  // and renamed into place by finish(); one never finished is removed. Errors of the file
  // are "{path}: {system error}".
  static Result<ZipWriter> create_file(const platform::OwnedTree& tree, const std::filesystem::path& relative,
                                       std::string_view suffix);

  ZipWriter(ZipWriter&&) noexcept;
  ZipWriter& operator=(ZipWriter&&) noexcept;
  ~ZipWriter();  // an unfinished archive is closed as it is (a file of it removed)

  // Starts an entry (closing the one before); `zip64` marks an entry that may pass 4 GiB.
  MaybeError begin_entry(std::string_view name, ZipMethod method = ZipMethod::Deflate, bool zip64 = false);
  MaybeError write(std::string_view bytes);
  // Starts an entry, writes `bytes` and closes it.
  MaybeError add(std::string_view name, std::string_view bytes, ZipMethod method = ZipMethod::Deflate);
  // Closes the last entry, writes the central directory and closes the archive; a file
  // is then put in place.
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

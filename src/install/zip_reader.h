#pragma once
// Reading ZIP archives entry by entry (minizip; every entry's CRC-32 is checked while
// its data is read).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"

namespace orv {

namespace fs = std::filesystem;

struct ZipEntryInfo {
  std::string raw_name;       // the stored name's bytes, up to the first NUL
  bool name_has_nul = false;  // the stored name held a NUL before its end
  std::uint64_t size = 0;     // uncompressed size
};

// Where extract_current puts each piece of an entry's data, and what it hands the piece
// to once it is written: a digest computed beside the inflate gives out buffers that
// come round again only once it has read them.
class ZipPieces {
 public:
  virtual ~ZipPieces() = default;
  // The buffer the next piece is inflated into (never empty).
  virtual std::span<char> buffer() = 0;
  // The piece just written, in a buffer that buffer() gave out.
  virtual void written(std::span<const char> piece) = 0;
};

class ZipReader {
 public:
  // The error is the system's text when the file cannot be read, else the reader's.
  static Result<std::unique_ptr<ZipReader>> open(const fs::path& archive);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Moves to the first (or next) entry in stored order; false past the last one.
  Result<bool> first();
  Result<bool> next();
  Result<ZipEntryInfo> current();
  // Writes the current entry's data into `target` (created new, never through what was
  // under its name), a piece at a time through `pieces` when given, else through a
  // buffer of the reader's own that serves every entry. A CRC-32 mismatch or damaged
  // data is an error; a failure to write is the system's text.
  MaybeError extract_current(const fs::path& target, ZipPieces* pieces = nullptr);

 private:
  explicit ZipReader(void* handle) : handle_(handle) {}
  void* handle_;
  std::unique_ptr<char[]> buffer_;
};

// The reader's text for one of minizip's result codes.
std::string zip_error_text(int code);
// True when a stored name is well-formed UTF-8.
bool zip_name_is_utf8(std::string_view s);

}  // namespace orv

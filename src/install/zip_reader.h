#pragma once
// Reading ZIP archives entry by entry (minizip over a file of the gateway's; every entry's
// CRC-32 is checked while its data is read).
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

#include "base/result.h"
#include "platform/owned_tree.h"

namespace orv {

namespace fs = std::filesystem;

class ZipStream;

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
  // Opens the archive `relative` of `tree`. The error names the file in the system's words
  // when it cannot be opened, else is the reader's.
  static Result<std::unique_ptr<ZipReader>> open(const platform::OwnedTree& tree, const fs::path& relative);
  ~ZipReader();
  ZipReader(const ZipReader&) = delete;
  ZipReader& operator=(const ZipReader&) = delete;

  // Moves to the first (or next) entry in stored order; false past the last one.
  Result<bool> first();
  Result<bool> next();
  Result<ZipEntryInfo> current();
  // Writes the current entry's data into `relative` of `tree`, a file of the program's own
  // (a staged file): what held the name (a leftover, a link) goes as a name and the file is
  // created new under it, never written through. A piece at a time through `pieces` when
  // given, else through a buffer of the reader's own that serves every entry. A CRC-32
  // mismatch or damaged data is an error; a failure to write is the system's text (with the
  // path when it is not the target's own). Whatever the failure, the file goes again. The
  // data read is at most the entry's uncompressed size as its headers give it (minizip
  // stops there), so a caller that checks that size bounds what can be written.
  MaybeError extract_current(const platform::OwnedTree& tree, const fs::path& relative, ZipPieces* pieces = nullptr);

 private:
  ZipReader(std::unique_ptr<ZipStream> stream, void* handle);
  std::unique_ptr<ZipStream> stream_;  // what minizip reads through; outlives handle_
  void* handle_;
  std::unique_ptr<char[]> buffer_;
};

// The reader's text for one of minizip's result codes.
std::string zip_error_text(int code);
// True when a stored name is well-formed UTF-8.
bool zip_name_is_utf8(std::string_view s);

}  // namespace orv

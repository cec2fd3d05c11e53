#pragma once
// minizip's file functions over a file of the platform's gateway, so an archive is read or
// written only through a file that the gateway opened (never by a path of minizip's own).
// Reads go through a buffer of the stream's own: minizip asks for a few bytes at a time and
// seeks between the headers, which would otherwise be one system call each.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <ioapi.h>

#include "base/files.h"
#include "platform/owned_tree.h"

namespace orv {

class ZipStream {
 public:
  // `read_buffer` bytes are read at a time (none for an archive only written).
  explicit ZipStream(platform::TreeFile file, std::size_t read_buffer = 1 << 20);
  ZipStream(const ZipStream&) = delete;
  ZipStream& operator=(const ZipStream&) = delete;

  // The table to hand to unzOpen2_64 or zipOpen2_64, whose path argument it ignores; it
  // refers to this stream, which must outlive the archive handle.
  zlib_filefunc64_def functions();

  // The first error of the file, in the system's words; later calls fail until it is read.
  const MaybeFileError& error() const { return error_; }
  platform::TreeFile& file() { return file_; }

 private:
  static voidpf ZCALLBACK open(voidpf opaque, const void* path, int mode);
  static uLong ZCALLBACK read(voidpf opaque, voidpf stream, void* buf, uLong size);
  static uLong ZCALLBACK write(voidpf opaque, voidpf stream, const void* buf, uLong size);
  static ZPOS64_T ZCALLBACK tell(voidpf opaque, voidpf stream);
  static long ZCALLBACK seek(voidpf opaque, voidpf stream, ZPOS64_T offset, int origin);
  static int ZCALLBACK close(voidpf opaque, voidpf stream);
  static int ZCALLBACK test_error(voidpf opaque, voidpf stream);

  std::size_t read_bytes(char* out, std::size_t size);
  std::size_t write_bytes(const char* data, std::size_t size);
  bool seek_to(std::uint64_t offset, int origin);

  platform::TreeFile file_;
  std::vector<char> buffer_;
  std::uint64_t buffer_at_ = 0;  // where in the file buffer_ begins
  std::size_t buffered_ = 0;     // how much of buffer_ holds the file's bytes
  std::uint64_t position_ = 0;   // minizip's position
  std::uint64_t file_at_ = 0;    // the file's own position
  MaybeFileError error_;
};

}  // namespace orv

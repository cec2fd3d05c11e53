/*
 * Adapts a platform::TreeFile to minizip's callback table. functions() stores this object as the
 * opaque pointer, and each static callback casts it back and forwards to read_bytes, write_bytes
 * or seek_to. The stream tracks minizip's position (position_) apart from the file's own
 * (file_at_), so a seek only moves position_ and the file is repositioned just before the next
 * read or write. Reads are served from buffer_, which holds the file bytes from buffer_at_ up to
 * buffer_at_ + buffered_. The first error is kept in error_, after which reads and writes return
 * 0.
 */
#include "core/zip_stream.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orv {

ZipStream::ZipStream(platform::TreeFile file, std::size_t read_buffer)
    : file_(std::move(file)), buffer_(read_buffer), position_(file_.tell()), file_at_(position_) {}

zlib_filefunc64_def ZipStream::functions() {
  zlib_filefunc64_def def{};
  def.zopen64_file = &ZipStream::open;
  def.zread_file = &ZipStream::read;
  def.zwrite_file = &ZipStream::write;
  def.ztell64_file = &ZipStream::tell;
  def.zseek64_file = &ZipStream::seek;
  def.zclose_file = &ZipStream::close;
  def.zerror_file = &ZipStream::test_error;
  def.opaque = this;
  return def;
}

// Returns the opaque pointer as the stream handle, so no file is opened by path; the other
// callbacks ignore their stream argument and use opaque instead.
voidpf ZCALLBACK ZipStream::open(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ZipStream::read(voidpf opaque, voidpf, void* buf, uLong size) {
  return static_cast<uLong>(static_cast<ZipStream*>(opaque)->read_bytes(static_cast<char*>(buf), size));
}

uLong ZCALLBACK ZipStream::write(voidpf opaque, voidpf, const void* buf, uLong size) {
  return static_cast<uLong>(static_cast<ZipStream*>(opaque)->write_bytes(static_cast<const char*>(buf), size));
}

ZPOS64_T ZCALLBACK ZipStream::tell(voidpf opaque, voidpf) { return static_cast<ZipStream*>(opaque)->position_; }

long ZCALLBACK ZipStream::seek(voidpf opaque, voidpf, ZPOS64_T offset, int origin) {
  return static_cast<ZipStream*>(opaque)->seek_to(offset, origin) ? 0 : -1;
}

// The stream's owner closes the file (and commits a new one): minizip only lets go of it.
int ZCALLBACK ZipStream::close(voidpf, voidpf) { return 0; }

int ZCALLBACK ZipStream::test_error(voidpf opaque, voidpf) { return static_cast<ZipStream*>(opaque)->error_ ? 1 : 0; }

std::size_t ZipStream::read_bytes(char* out, std::size_t size) {
  if (error_) return 0;
  std::size_t done = 0;
  while (done < size) {
    // Buffer hit: with buffer_at_ = 1000, buffered_ = 4096 and position_ = 1500, copying starts
    // 500 bytes into the buffer.
    if (position_ >= buffer_at_ && position_ < buffer_at_ + buffered_) {
      const std::size_t from = static_cast<std::size_t>(position_ - buffer_at_);
      const std::size_t n = std::min(size - done, buffered_ - from);
      std::memcpy(out + done, buffer_.data() + from, n);
      done += n;
      position_ += n;
      continue;
    }
    // Past the buffer: a read as large as the buffer goes straight to the caller.
    if (file_at_ != position_) {
      if (MaybeFileError e = file_.seek(static_cast<std::int64_t>(position_), 0)) {
        error_ = std::move(e);
        return done;
      }
      file_at_ = position_;
    }
    // A remaining request at least as large as the buffer is read straight into out; with a
    // zero-byte buffer every read takes this path.
    const bool direct = size - done >= buffer_.size();
    char* into = direct ? out + done : buffer_.data();
    Result<std::size_t, FileError> got = file_.read(into, direct ? size - done : buffer_.size());
    if (!got) {
      error_ = got.error();
      return done;
    }
    file_at_ += *got;
    // A read of zero bytes means the end of the file, and the short count returned tells minizip
    // so.
    if (*got == 0) break;
    if (direct) {
      done += *got;
      position_ += *got;
    } else {
      // The refilled buffer now starts at position_, so the next pass of the loop copies from it.
      buffer_at_ = position_;
      buffered_ = *got;
    }
  }
  return done;
}

std::size_t ZipStream::write_bytes(const char* data, std::size_t size) {
  if (error_) return 0;
  buffered_ = 0;  // what was read may be written over
  if (file_at_ != position_) {
    if (MaybeFileError e = file_.seek(static_cast<std::int64_t>(position_), 0)) {
      error_ = std::move(e);
      return 0;
    }
    file_at_ = position_;
  }
  if (MaybeFileError e = file_.write(data, size)) {
    error_ = std::move(e);
    return 0;
  }
  // A successful write advances both positions together, since the file and minizip now stand at
  // the same offset.
  file_at_ += size;
  position_ += size;
  return size;
}

bool ZipStream::seek_to(std::uint64_t offset, int origin) {
  std::uint64_t base = 0;
  // SEEK_CUR is relative to minizip's position and SEEK_END to the file's size. Any other origin
  // fails without recording an error.
  if (origin == ZLIB_FILEFUNC_SEEK_CUR) {
    base = position_;
  } else if (origin == ZLIB_FILEFUNC_SEEK_END) {
    Result<std::uint64_t, FileError> size = file_.size();
    if (!size) {
      error_ = size.error();
      return false;
    }
    base = *size;
  } else if (origin != ZLIB_FILEFUNC_SEEK_SET) {
    return false;
  }
  // The new position may lie past the end of the file; the file itself is only moved at the next
  // read or write.
  position_ = base + offset;
  return true;
}

}  // namespace orv

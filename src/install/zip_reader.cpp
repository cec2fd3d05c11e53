#include "install/zip_reader.h"

#include <algorithm>
#include <vector>

#include <unzip.h>

#include "base/files.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "core/zip_stream.h"
#include "install/download.h"

namespace orv {

std::string zip_error_text(int code) {
  switch (code) {
    case UNZ_ERRNO: return "zip: read error";
    case UNZ_EOF: return "zip: unexpected end of data";
    case UNZ_PARAMERROR: return "zip: bad parameter";
    case UNZ_BADZIPFILE: return "zip: damaged archive";
    case UNZ_INTERNALERROR: return "zip: internal error";
    case UNZ_CRCERROR: return "zip: CRC-32 mismatch, the entry is damaged";
    default:
      if (code < 0) return "zip: invalid compressed data (" + std::to_string(code) + ")";
      return "zip: error " + std::to_string(code);
  }
}

bool zip_name_is_utf8(std::string_view s) { return is_valid_utf8(s); }

ZipReader::ZipReader(std::unique_ptr<ZipStream> stream, void* handle) : stream_(std::move(stream)), handle_(handle) {}

// minizip goes back and forth between the central directory, at the end of the archive,
// and each entry's data: a buffer much larger than an entry's headers is read again whole
// at every turn.
constexpr std::size_t READ_BUFFER = 64 * 1024;

Result<std::unique_ptr<ZipReader>> ZipReader::open(const platform::OwnedTree& tree, const fs::path& relative) {
  Result<platform::TreeFile, FileError> file = tree.open_read(relative);
  if (!file) return err(file.error().text());
  auto stream = std::make_unique<ZipStream>(std::move(*file), READ_BUFFER);
  zlib_filefunc64_def functions = stream->functions();
  unzFile h = unzOpen2_64(nullptr, &functions);
  if (!h) {
    if (const MaybeFileError& failed = stream->error()) return err(failed->text());
    return err("zip: not a zip archive (no central directory found)");
  }
  return std::unique_ptr<ZipReader>(new ZipReader(std::move(stream), h));
}

ZipReader::~ZipReader() {
  if (handle_) unzClose(static_cast<unzFile>(handle_));
}

Result<bool> ZipReader::first() {
  int rc = unzGoToFirstFile(static_cast<unzFile>(handle_));
  if (rc == UNZ_END_OF_LIST_OF_FILE) return false;
  if (rc != UNZ_OK) return err(zip_error_text(rc));
  return true;
}

Result<bool> ZipReader::next() {
  int rc = unzGoToNextFile(static_cast<unzFile>(handle_));
  if (rc == UNZ_END_OF_LIST_OF_FILE) return false;
  if (rc != UNZ_OK) return err(zip_error_text(rc));
  return true;
}

Result<ZipEntryInfo> ZipReader::current() {
  unz_file_info64 info{};
  int rc = unzGetCurrentFileInfo64(static_cast<unzFile>(handle_), &info, nullptr, 0, nullptr, 0, nullptr, 0);
  if (rc != UNZ_OK) return err(zip_error_text(rc));
  std::vector<char> name(info.size_filename + 1, '\0');
  rc = unzGetCurrentFileInfo64(static_cast<unzFile>(handle_), &info, name.data(), static_cast<uLong>(name.size()),
                               nullptr, 0, nullptr, 0);
  if (rc != UNZ_OK) return err(zip_error_text(rc));
  ZipEntryInfo out;
  std::string full(name.data(), info.size_filename);
  size_t nul = full.find('\0');
  out.name_has_nul = nul != std::string::npos;
  out.raw_name = out.name_has_nul ? full.substr(0, nul) : full;
  out.size = info.uncompressed_size;
  return out;
}

MaybeError ZipReader::extract_current(const platform::OwnedTree& tree, const fs::path& relative, ZipPieces* pieces) {
  unzFile h = static_cast<unzFile>(handle_);
  int rc = unzOpenCurrentFile(h);
  if (rc != UNZ_OK) return zip_error_text(rc);
  // Under the name itself, which another entry of the archive cannot take from it.
  const fs::path target = tree.path(relative);
  // Every way out before the commit closes the entry and drops the file, which removes it:
  // nothing of an entry that failed stays to fill the disk.
  auto failed = [&](const FileError& e) -> MaybeError {
    unzCloseCurrentFile(h);
    return e.text_after_naming(target);
  };
  Result<platform::TreeFile, FileError> created = create_own_file(tree, relative);
  if (!created) return failed(created.error());
  platform::TreeFile& out = *created;
  constexpr std::size_t OWN_BUFFER = 256 * 1024;
  if (!pieces && !buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(OWN_BUFFER);
  // Up to the entry's size and no further: a last read only to learn that nothing is
  // left would take a buffer of `pieces` for nothing.
  while (unzeof(h) == 0) {
    std::span<char> buf = pieces ? pieces->buffer() : std::span<char>(buffer_.get(), OWN_BUFFER);
    int n = unzReadCurrentFile(h, buf.data(), static_cast<unsigned>(std::min<std::size_t>(buf.size(), 1u << 30)));
    if (n < 0) {
      unzCloseCurrentFile(h);
      // A read of the archive that failed is told in the system's words.
      if (const MaybeFileError& read_failed = stream_->error()) return read_failed->text();
      return zip_error_text(n);
    }
    if (n == 0) break;
    if (MaybeFileError e = out.write(buf.data(), static_cast<std::size_t>(n))) return failed(*e);
    if (pieces) pieces->written(buf.first(static_cast<std::size_t>(n)));
  }
  rc = unzCloseCurrentFile(h);  // the CRC-32 is compared here
  if (rc != UNZ_OK) return zip_error_text(rc);
  // Not flushed: every staged file's digest is checked before it is placed.
  if (MaybeFileError e = out.commit(false)) return e->text_after_naming(target);
  return std::nullopt;
}

}  // namespace orv

#include "install/zip_reader.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "base/files.h"
#include "base/unicode.h"
#include "base/utf8.h"
#include "platform/file_write.h"
#include "platform/fs_ops.h"
#include "platform/zip_io.h"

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

Result<std::unique_ptr<ZipReader>> ZipReader::open(const fs::path& archive) {
  {
    std::ifstream probe(archive, std::ios::binary);
    if (!probe) {
      std::error_code ec;
      if (!fs::exists(archive, ec)) {
        return err(path_text(archive) + ": " + error_text(std::make_error_code(std::errc::no_such_file_or_directory)));
      }
      return err(path_text(archive) + ": cannot be opened for reading");
    }
  }
  unzFile h = platform::unzip_open(archive);
  if (!h) return err("zip: not a zip archive (no central directory found)");
  return std::unique_ptr<ZipReader>(new ZipReader(h));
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

MaybeError ZipReader::extract_current(const fs::path& target, ZipPieces* pieces) {
  unzFile h = static_cast<unzFile>(handle_);
  int rc = unzOpenCurrentFile(h);
  if (rc != UNZ_OK) return zip_error_text(rc);
  // Created new: nothing left under the name is written through.
  Result<platform::NewFile, std::error_code> created = platform::NewFile::create(target);
  if (!created) {
    unzCloseCurrentFile(h);
    return platform::os_error_text(created.error());
  }
  platform::NewFile& out = *created;
  constexpr std::size_t OWN_BUFFER = 256 * 1024;
  if (!pieces && !buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(OWN_BUFFER);
  // Up to the entry's size and no further: a last read only to learn that nothing is
  // left would take a buffer of `pieces` for nothing.
  while (unzeof(h) == 0) {
    std::span<char> buf = pieces ? pieces->buffer() : std::span<char>(buffer_.get(), OWN_BUFFER);
    int n = unzReadCurrentFile(h, buf.data(), static_cast<unsigned>(std::min<std::size_t>(buf.size(), 1u << 30)));
    if (n < 0) {
      unzCloseCurrentFile(h);
      return zip_error_text(n);
    }
    if (n == 0) break;
    if (std::error_code ec = out.write(buf.data(), static_cast<std::size_t>(n))) {
      unzCloseCurrentFile(h);
      return platform::os_error_text(ec);
    }
    if (pieces) pieces->written(buf.first(static_cast<std::size_t>(n)));
  }
  if (std::error_code ec = out.close()) {
    unzCloseCurrentFile(h);
    return platform::os_error_text(ec);
  }
  rc = unzCloseCurrentFile(h);  // the CRC-32 is compared here
  if (rc != UNZ_OK) return zip_error_text(rc);
  return std::nullopt;
}

}  // namespace orv

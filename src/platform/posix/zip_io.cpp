#include "platform/zip_io.h"

#include <cerrno>
#include <system_error>

namespace orv::platform {

unzFile unzip_open(const std::filesystem::path& archive) {
  zlib_filefunc64_def ff;
  fill_fopen64_filefunc(&ff);
  return unzOpen2_64(archive.c_str(), &ff);
}

zipFile zip_create(const std::filesystem::path& archive) {
  zlib_filefunc64_def ff;
  fill_fopen64_filefunc(&ff);
  return zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &ff);
}

zipFile zip_create(const std::filesystem::path& archive, std::string& error) {
  errno = 0;
  zipFile z = zip_create(archive);
  if (!z) error = std::error_code(errno ? errno : EIO, std::system_category()).message();
  return z;
}

}  // namespace orv::platform

#include "platform/zip_io.h"

#include <windows.h>
#include <iowin32.h>

#include "platform/fs_ops.h"

namespace orv::platform {

unzFile unzip_open(const std::filesystem::path& archive) {
  zlib_filefunc64_def ff;
  fill_win32_filefunc64W(&ff);
  return unzOpen2_64(archive.c_str(), &ff);
}

zipFile zip_create(const std::filesystem::path& archive) {
  zlib_filefunc64_def ff;
  fill_win32_filefunc64W(&ff);
  return zipOpen2_64(archive.c_str(), APPEND_STATUS_CREATE, nullptr, &ff);
}

zipFile zip_create(const std::filesystem::path& archive, std::string& error) {
  ::SetLastError(0);
  zipFile z = zip_create(archive);
  if (!z) {
    DWORD code = ::GetLastError();
    error = os_error_text(std::error_code(code ? static_cast<int>(code) : ERROR_WRITE_FAULT, std::system_category()));
  }
  return z;
}

}  // namespace orv::platform

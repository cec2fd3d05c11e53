#include "platform/zip_io.h"

#include <windows.h>
#include <iowin32.h>

namespace orv::platform {

unzFile unzip_open(const std::filesystem::path& archive) {
  zlib_filefunc64_def ff;
  fill_win32_filefunc64W(&ff);
  return unzOpen2_64(archive.c_str(), &ff);
}

}  // namespace orv::platform

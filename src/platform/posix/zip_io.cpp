#include "platform/zip_io.h"

namespace orv::platform {

unzFile unzip_open(const std::filesystem::path& archive) {
  zlib_filefunc64_def ff;
  fill_fopen64_filefunc(&ff);
  return unzOpen2_64(archive.c_str(), &ff);
}

}  // namespace orv::platform

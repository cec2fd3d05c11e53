#include "platform/known_folders.h"

#include <cstdlib>

namespace orv::platform {

std::optional<std::filesystem::path> desktop_folder() { return std::nullopt; }

// The variables the C++ library's temp_directory_path reads, in its order, without its
// test that the folder exists.
Result<std::filesystem::path> temp_folder() {
  for (const char* name : {"TMPDIR", "TMP", "TEMP", "TEMPDIR"}) {
    const char* value = std::getenv(name);
    if (value && *value) return std::filesystem::path(value);
  }
  return std::filesystem::path("/tmp");
}

}  // namespace orv::platform

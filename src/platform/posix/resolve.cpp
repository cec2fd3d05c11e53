#include "platform/resolve.h"

#include <stdlib.h>
#include <sys/stat.h>

namespace orv::platform {

// Names are taken as they stand: the file systems here fold nothing.
std::string name_as_read(const fs::path&, std::string_view name) { return std::string(name); }
bool name_may_read_otherwise(std::string_view) { return false; }

std::optional<EntryIdentity> entry_identity(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return EntryIdentity{static_cast<std::uint64_t>(st.st_dev), 0, static_cast<std::uint64_t>(st.st_ino)};
}

std::optional<fs::path> final_path(const fs::path& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (!real) return std::nullopt;
  fs::path out(real);
  ::free(real);
  return out;
}

}  // namespace orv::platform

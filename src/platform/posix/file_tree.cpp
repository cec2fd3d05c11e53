#include "platform/file_tree.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/fd.h"

namespace orv::platform {

using posix::last_error;

std::optional<EntryInfo> entry_info(const fs::path& path, std::error_code& ec) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) {
    ec = last_error();
    return std::nullopt;
  }
  ec.clear();
  EntryInfo info;
  info.size = static_cast<std::uint64_t>(st.st_size);
  if (S_ISLNK(st.st_mode)) {
    info.kind = EntryKind::Link;
  } else if (S_ISDIR(st.st_mode)) {
    info.kind = EntryKind::Folder;
    info.size = 0;
  }
  return info;
}

bool entry_exists(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0) return true;
  // A name too long for the file system cannot exist either.
  return errno != ENOENT && errno != ENOTDIR && errno != ENAMETOOLONG;
}

std::optional<std::string> link_content(const fs::path& link) {
  std::string buf(256, '\0');
  for (;;) {
    ssize_t n = ::readlink(link.c_str(), buf.data(), buf.size());
    if (n < 0) return std::nullopt;
    if (static_cast<size_t>(n) < buf.size()) {
      buf.resize(static_cast<size_t>(n));
      return buf;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace orv::platform

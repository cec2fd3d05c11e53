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

std::error_code rename_no_replace(const fs::path& from, const fs::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno != EINVAL && errno != ENOSYS) return last_error();
  // A file system without RENAME_NOREPLACE: look first, then rename.
  struct stat st {};
  if (::lstat(to.c_str(), &st) == 0) return std::make_error_code(std::errc::file_exists);
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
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

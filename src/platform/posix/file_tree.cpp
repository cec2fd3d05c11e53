#include "platform/file_tree.h"

#include <cerrno>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/posix/fd.h"

namespace orv::platform {

using posix::Fd;
using posix::last_error;

namespace {

// The names inside an open folder, without "." and "..".
std::vector<std::string> names_in(int dir_fd, std::error_code& ec) {
  std::vector<std::string> out;
  int dup_fd = ::dup(dir_fd);
  if (dup_fd < 0) {
    ec = last_error();
    return out;
  }
  DIR* d = ::fdopendir(dup_fd);
  if (!d) {
    ec = last_error();
    ::close(dup_fd);
    return out;
  }
  errno = 0;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name != "." && name != "..") out.push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0) ec = last_error();
  ::closedir(d);
  return out;
}

// Empties the folder open as `dir_fd`. Each entry is looked at without following it and
// each sub-folder is opened with O_NOFOLLOW, so a folder swapped for a link meanwhile is
// refused rather than entered.
void remove_children(int dir_fd, std::error_code& first) {
  std::error_code ec;
  std::vector<std::string> names = names_in(dir_fd, ec);
  if (ec && !first) first = ec;
  for (const std::string& name : names) {
    struct stat st {};
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT && !first) first = last_error();
      continue;
    }
    if (S_ISDIR(st.st_mode)) {
      Fd sub(::openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub.get() < 0) {
        if (!first) first = last_error();
        continue;
      }
      remove_children(sub.get(), first);
      if (::unlinkat(dir_fd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && !first) first = last_error();
    } else if (::unlinkat(dir_fd, name.c_str(), 0) != 0 && errno != ENOENT && !first) {
      first = last_error();
    }
  }
}

}  // namespace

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

std::error_code remove_tree(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT ? std::error_code() : last_error();
  if (!S_ISDIR(st.st_mode)) {
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) return last_error();
    return {};
  }
  std::error_code first;
  {
    Fd dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (dir.get() < 0) return last_error();
    remove_children(dir.get(), first);
  }
  if (::rmdir(path.c_str()) != 0 && errno != ENOENT && !first) first = last_error();
  return first;
}

std::error_code remove_empty_folder(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return last_error();
  if (!S_ISDIR(st.st_mode)) return std::make_error_code(std::errc::not_a_directory);
  if (::rmdir(path.c_str()) != 0) return last_error();
  return {};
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

std::optional<CopyFailure> copy_file_flushed(const fs::path& from, const fs::path& to, std::span<char> buffer,
                                             const std::function<void(const char*, std::size_t)>& on_chunk) {
  // O_NONBLOCK keeps a named pipe from hanging the copy; it changes nothing for files.
  Fd in(::open(from.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (in.get() < 0) return CopyFailure{from, last_error()};
  struct stat st {};
  if (::fstat(in.get(), &st) != 0) return CopyFailure{from, last_error()};
  Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
  if (out.get() < 0) return CopyFailure{to, last_error()};
  for (;;) {
    ssize_t n = ::read(in.get(), buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) break;  // a pipe with nobody writing
      return CopyFailure{from, last_error()};
    }
    if (n == 0) break;
    if (on_chunk) on_chunk(buffer.data(), static_cast<std::size_t>(n));
    if (!posix::write_all(out.get(), buffer.data(), static_cast<std::size_t>(n))) return CopyFailure{to, last_error()};
  }
  if (::fchmod(out.get(), st.st_mode & 07777) != 0) return CopyFailure{to, last_error()};
  if (::fsync(out.get()) != 0) return CopyFailure{to, last_error()};
  if (::close(out.release()) != 0) return CopyFailure{to, last_error()};
  return std::nullopt;
}

std::optional<CopyFailure> copy_link(const fs::path& from, const fs::path& to) {
  std::optional<std::string> target = link_content(from);
  if (!target) return CopyFailure{from, last_error()};
  if (::symlink(target->c_str(), to.c_str()) != 0) return CopyFailure{to, last_error()};
  return std::nullopt;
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

#include "platform/file_lock.h"

#include <cerrno>
#include <string>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fs_ops.h"
#include "platform/owned_tree.h"
#include "platform/posix/fd.h"

namespace orv::platform {

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

std::error_code errno_code(int e) { return std::error_code(e, std::system_category()); }

// Creates `name` in `dir` new and empty; 0 or the errno (EEXIST when the name is taken).
int make_new(int dir, const std::string& name) {
  posix::Fd fd(::openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (fd.get() < 0) return errno;
  if (::fsync(fd.get()) != 0) {
    const int e = errno;
    ::unlinkat(dir, name.c_str(), 0);
    return e;
  }
  return 0;
}

// Puts a new empty file under `name` in `dir` in place of what holds it (a link, a hard link to
// some other file): made beside it under a free name, then renamed over it, so what was there
// goes as a name and nothing is written through it. 0 or the errno.
int replace_with_new(int dir, const std::string& name) {
  const std::string base = name + "." + std::to_string(::getpid()) + ".";
  for (int n = 0; n < 100; ++n) {
    const std::string fresh = base + std::to_string(n);
    const int made = make_new(dir, fresh);
    if (made == EEXIST) continue;
    if (made) return made;
    if (::renameat(dir, fresh.c_str(), dir, name.c_str()) != 0) {
      const int e = errno;
      ::unlinkat(dir, fresh.c_str(), 0);
      return e;
    }
    return 0;
  }
  return EEXIST;
}

// The lock on `name` in `dir`: the descriptor it is held by, or -1 with the outcome and error of
// why not.
int lock_in(int dir, const std::string& name, FileLock::Outcome& outcome, std::error_code& error) {
  outcome = FileLock::Outcome::Failed;
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::openat(dir, name.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int e = errno;
      int made = 0;
      if (e == ENOENT) {
        made = make_new(dir, name);  // another process may just have made it: fine
        if (made == EEXIST) made = 0;
      } else if (e == ELOOP) {
        made = replace_with_new(dir, name);  // a symbolic link takes no lock: replaced
      } else {
        made = e;
      }
      if (made) {
        error = errno_code(made);
        return -1;
      }
      continue;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1) {
      // A hard link to some other file, or not a file at all: never locked through.
      ::close(fd);
      if (const int made = replace_with_new(dir, name)) {
        error = errno_code(made);
        return -1;
      }
      continue;
    }
    // flock belongs to the open file description, so a second open in this same process
    // is refused too, as it is for another process.
    int rc;
    while ((rc = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (rc != 0) {
      const int e = errno;
      ::close(fd);
      if (e == EWOULDBLOCK) {
        outcome = FileLock::Outcome::HeldElsewhere;
        return -1;
      }
      error = errno_code(e);
      return -1;
    }
    struct stat named {};
    if (::fstatat(dir, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(named, held)) {
      // Removed or replaced by its holder meanwhile: this lock guards nothing.
      ::close(fd);
      continue;
    }
    outcome = FileLock::Outcome::Locked;
    return fd;
  }
  error = std::make_error_code(std::errc::resource_unavailable_try_again);
  return -1;
}

}  // namespace

FileLock::Outcome FileLock::try_lock(const OwnedTree& tree, const fs::path& relative, FileError& error) {
  release();
  Outcome outcome = Outcome::Failed;
  MaybeFileError failed = tree.with_folder_of(relative, [&](long long folder, const fs::path& name) -> MaybeFileError {
    const int dir = static_cast<int>(folder);
    std::error_code ec;
    const int fd = lock_in(dir, name.native(), outcome, ec);
    if (fd < 0) {
      if (outcome == Outcome::Failed) return FileError{tree.path(relative), os_error_text(ec), ec};
      return std::nullopt;
    }
    // The folder is kept open with the lock, so its file is removed by name in that very folder.
    const int kept = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) {
      const std::error_code e = posix::last_error();
      ::close(fd);
      outcome = Outcome::Failed;
      return FileError{tree.path(relative), os_error_text(e), e};
    }
    handle_ = fd;
    folder_ = kept;
    file_ = name;
    return std::nullopt;
  });
  if (failed) {
    error = *failed;
    return Outcome::Failed;
  }
  return outcome;
}

bool FileLock::held() const { return handle_ >= 0; }

void FileLock::release() {
  if (folder_ >= 0) {
    ::close(static_cast<int>(folder_));
    folder_ = -1;
  }
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

void FileLock::release_and_remove() {
  if (handle_ < 0) return;
  const int dir = static_cast<int>(folder_);
  struct stat held {
  }, named{};
  if (::fstat(static_cast<int>(handle_), &held) == 0 &&
      ::fstatat(dir, file_.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named))
    ::unlinkat(dir, file_.c_str(), 0);
  release();
}

}  // namespace orv::platform

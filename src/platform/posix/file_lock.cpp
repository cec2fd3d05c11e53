#include "platform/file_lock.h"

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_write.h"

namespace orv::platform {

namespace {

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

}  // namespace

FileLock::Outcome FileLock::try_lock(const fs::path& file, std::error_code& error) {
  release();
  error.clear();
  for (int attempt = 0; attempt < 8; ++attempt) {
    const int fd = ::open(file.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
      const int e = errno;
      std::error_code made;
      if (e == ENOENT) {
        made = write_new_file(file, {});  // another process may just have made it: fine
        if (made.value() == EEXIST) made.clear();
      } else if (e == ELOOP) {
        made = create_file_new(file, {});  // a symbolic link takes no lock: replaced
      } else {
        made = std::error_code(e, std::system_category());
      }
      if (made) {
        error = made;
        return Outcome::Failed;
      }
      continue;
    }
    struct stat held {};
    if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode) || held.st_nlink != 1) {
      // A hard link to some other file, or not a file at all: never locked through.
      ::close(fd);
      if (std::error_code made = create_file_new(file, {})) {
        error = made;
        return Outcome::Failed;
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
      if (e == EWOULDBLOCK) return Outcome::HeldElsewhere;
      error = std::error_code(e, std::system_category());
      return Outcome::Failed;
    }
    struct stat named {};
    if (::lstat(file.c_str(), &named) != 0 || !same_file(named, held)) {
      // Removed or replaced by its holder meanwhile: this lock guards nothing.
      ::close(fd);
      continue;
    }
    handle_ = fd;
    file_ = file;
    return Outcome::Locked;
  }
  error = std::make_error_code(std::errc::resource_unavailable_try_again);
  return Outcome::Failed;
}

bool FileLock::held() const { return handle_ >= 0; }

void FileLock::release() {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

void FileLock::release_and_remove() {
  if (handle_ < 0) return;
  struct stat held {
  }, named{};
  if (::fstat(static_cast<int>(handle_), &held) == 0 && ::lstat(file_.c_str(), &named) == 0 && same_file(held, named))
    ::unlink(file_.c_str());
  release();
}

}  // namespace orv::platform

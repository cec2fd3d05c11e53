#include "platform/file_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace orv::platform {

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

FileLock::Outcome FileLock::try_lock(const fs::path& file, std::error_code& error) {
  release();
  error.clear();
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    error = std::error_code(errno, std::system_category());
    return Outcome::Failed;
  }
  // flock belongs to the open file description, so a second open in this same process
  // is refused too, as it is for another process.
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int e = errno;
    ::close(fd);
    if (e == EWOULDBLOCK) return Outcome::HeldElsewhere;
    error = std::error_code(e, std::system_category());
    return Outcome::Failed;
  }
  handle_ = fd;
  return Outcome::Locked;
}

bool FileLock::held() const { return handle_ >= 0; }

void FileLock::release() {
  if (handle_ < 0) return;
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  ::flock(fd, LOCK_UN);
  ::close(fd);
}

}  // namespace orv::platform

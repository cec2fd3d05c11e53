#include <utility>

#include "platform/file_lock.h"

namespace orv::platform {

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)),
      file_(std::move(other.file_)),
      folder_(std::exchange(other.folder_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
    file_ = std::move(other.file_);
    folder_ = std::exchange(other.folder_, -1);
  }
  return *this;
}

}  // namespace orv::platform

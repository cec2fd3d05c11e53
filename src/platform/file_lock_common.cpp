#include <utility>

#include "platform/file_lock.h"

namespace orv::platform {

FileLock::~FileLock() { release(); }

FileLock::FileLock(FileLock&& other) noexcept
    : handle_(std::exchange(other.handle_, -1)), file_(std::move(other.file_)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    handle_ = std::exchange(other.handle_, -1);
    file_ = std::move(other.file_);
  }
  return *this;
}

}  // namespace orv::platform

#include <utility>

#include "platform/file_lock.h"
#include "platform/file_tree.h"

namespace orv::platform {

bool windows_lock_file_is_own(std::uint32_t attributes, std::uint32_t reparse_tag, std::uint32_t links) {
  return windows_entry_kind(attributes, reparse_tag) == EntryKind::File && links == 1;
}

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

#include "platform/file_lock.h"

#include <windows.h>

#include <utility>

namespace orv::platform {

namespace {

HANDLE as_handle(long long h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }

}  // namespace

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
  // Every share mode is granted: the lock is the byte-range lock below, not the open, so a
  // holder never keeps readers (or the removal of the folder after release) out.
  HANDLE h = ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    error = std::error_code(static_cast<int>(::GetLastError()), std::system_category());
    return Outcome::Failed;
  }
  OVERLAPPED at{};
  if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    const DWORD e = ::GetLastError();
    ::CloseHandle(h);
    if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return Outcome::HeldElsewhere;
    error = std::error_code(static_cast<int>(e), std::system_category());
    return Outcome::Failed;
  }
  handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(h));
  return Outcome::Locked;
}

bool FileLock::held() const { return handle_ != -1; }

void FileLock::release() {
  if (handle_ == -1) return;
  HANDLE h = as_handle(handle_);
  handle_ = -1;
  OVERLAPPED at{};
  ::UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &at);
  ::CloseHandle(h);
}

}  // namespace orv::platform

#include "platform/file_lock.h"

#include <thread>
#include <utility>

#include <windows.h>

#include "platform/file_write.h"
#include "platform/fs_ops.h"
#include "platform/owned_tree.h"

namespace orv::platform {

namespace {

HANDLE as_handle(long long h) { return reinterpret_cast<HANDLE>(static_cast<intptr_t>(h)); }
std::error_code error_of(DWORD code) { return std::error_code(static_cast<int>(code), std::system_category()); }

// Every share mode is granted: the lock is the byte-range lock below, not the open, so a
// holder never keeps readers (or the removal of the folder after release) out. The
// reparse point itself is opened, never what it points to.
HANDLE open_as_itself(const fs::path& file) {
  return ::CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
}

bool same_file(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
         a.nFileIndexLow == b.nFileIndexLow;
}

// Whether `file` still names the file open as `h`.
bool still_named(HANDLE h, const fs::path& file) {
  BY_HANDLE_FILE_INFORMATION held{}, named{};
  if (!::GetFileInformationByHandle(h, &held)) return false;
  HANDLE again =
      ::CreateFileW(file.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                    OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (again == INVALID_HANDLE_VALUE) return false;
  const bool same = ::GetFileInformationByHandle(again, &named) && same_file(held, named);
  ::CloseHandle(again);
  return same;
}

}  // namespace

FileLock::Outcome FileLock::try_lock(const fs::path& file, std::error_code& error) {
  release();
  error.clear();
  for (int attempt = 0; attempt < 8; ++attempt) {
    HANDLE h = open_as_itself(file);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD e = ::GetLastError();
      if (e == ERROR_FILE_NOT_FOUND) {
        // Another process may just have made it: fine.
        std::error_code made = write_new_file(file, {});
        if (made && made.value() != ERROR_FILE_EXISTS) {
          error = made;
          return Outcome::Failed;
        }
        continue;
      }
      // A file that its holder is removing cannot be opened until it is gone.
      if (e == ERROR_ACCESS_DENIED && attempt + 1 < 8) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        continue;
      }
      error = error_of(e);
      return Outcome::Failed;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(h, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info.nNumberOfLinks != 1) {
      // A link to some other file, or not a file at all: never locked through.
      ::CloseHandle(h);
      if (std::error_code made = create_file_new(file, {})) {
        error = made;
        return Outcome::Failed;
      }
      continue;
    }
    OVERLAPPED at{};
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
      const DWORD e = ::GetLastError();
      ::CloseHandle(h);
      if (e == ERROR_LOCK_VIOLATION || e == ERROR_IO_PENDING) return Outcome::HeldElsewhere;
      error = error_of(e);
      return Outcome::Failed;
    }
    if (!still_named(h, file)) {
      // Removed or replaced by its holder meanwhile: this lock guards nothing.
      ::CloseHandle(h);
      continue;
    }
    handle_ = static_cast<long long>(reinterpret_cast<intptr_t>(h));
    file_ = file;
    return Outcome::Locked;
  }
  error = error_of(ERROR_SHARING_VIOLATION);
  return Outcome::Failed;
}

FileLock::Outcome FileLock::try_lock(const OwnedTree& tree, const fs::path& relative, FileError& error) {
  Outcome outcome = Outcome::Failed;
  std::error_code ec;
  // The folders on the way are held while the file is opened, made or replaced by its path: no
  // part of that path can be swapped for a link meanwhile, and the file itself is opened as
  // itself. Once the file is open the lock goes by its handle alone.
  MaybeFileError walked = tree.with_folder_of(relative, [&](long long, const fs::path& path) -> MaybeFileError {
    outcome = try_lock(path, ec);
    return std::nullopt;
  });
  if (walked) {
    error = *walked;
    return Outcome::Failed;
  }
  if (outcome == Outcome::Failed) error = FileError{tree.path(relative), os_error_text(ec), ec};
  return outcome;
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

void FileLock::release_and_remove() {
  if (handle_ == -1) return;
  // Marked for deletion through the handle that holds the lock: the file goes when it
  // closes, and nobody can open it in between.
  FILE_DISPOSITION_INFO gone{TRUE};
  ::SetFileInformationByHandle(as_handle(handle_), FileDispositionInfo, &gone, sizeof gone);
  release();
}

}  // namespace orv::platform
